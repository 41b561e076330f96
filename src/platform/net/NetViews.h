#pragma once
// The room's networked objects as this device holds them: its own, made here and announced to
// the room, and a copy of every other player's, made when the service says one was spawned.
// A copy gets its view id and owner before its components wake, so they choose their role in
// Awake. Each stream message goes to the view of its id.
//
// What arrives while a scene change is pending waits for the new scene: a copy made in the
// scene being left would go with it. Streams for views this device does not hold are dropped;
// so is a stream for a view this device owns (nobody else drives it), a spawn whose id is not
// in its owner's block, and a spawn of a template this game does not allow. Each drop is
// counted by why.
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/net/NetStreamPacker.h"
#include "platform/net/NetView.h"
#include "platform/net/wire/Messages.h"

namespace dw {

class World;
class GameObject;

struct NetViewStats {
  int unknownView = 0;   // streams for an id this device holds no view of
  int ownView = 0;       // streams for a view this device owns
  int badSpawn = 0;      // spawns outside their owner's block, or of a template not allowed
  int queued = 0;        // spawns and streams held back for a scene load
  int unreadable = 0;    // packed messages that were malformed, or deltas whose base was missed
};

class NetViews {
 public:
  explicit NetViews(World& world);

  // This device's own object: made now, its view owned by `slot`.
  GameObject* MakeOwn(uint32_t viewId, int slot, const std::string& templateName, Vec3 position, Quat rotation);
  // What the service said; `mySlot` is this device's slot in the room. Templates a spawn may
  // name; none given: any the service allowed.
  void Spawned(const wire::Spawned& s, int mySlot, const std::vector<std::string>& allowedTemplates);
  void Despawned(uint32_t viewId);
  void Stream(uint32_t viewId, std::span<const uint8_t> data);
  // Once no scene change is pending: makes the copies and hands on the streams that waited.
  void PlayQueued(int mySlot, const std::vector<std::string>& allowedTemplates);
  // The packed stream message of an owned view, for the wire.
  std::vector<uint8_t> Message(NetView& view);
  // Every live view this device owns, for the exchange. Views whose objects are gone are
  // forgotten; `gone` hears of this device's own among them.
  void ForEachOwned(const std::function<void(NetView&)>& f, const std::function<void(uint32_t)>& gone);
  // Every live view, in id order.
  void ForEach(const std::function<void(const NetView&)>& f) const;
  // The room is left: copies are destroyed, nothing waits any more.
  void Clear();

  NetView* Find(uint32_t viewId) const;
  const NetViewStats& stats() const { return stats_; }

 private:
  bool waiting() const;
  void MakeCopy(const wire::Spawned& s, int mySlot, const std::vector<std::string>& allowedTemplates);

  World& world_;
  struct Held {
    Ref<NetView> view;
    bool mine = false;
  };
  std::map<uint32_t, Held> views_;
  std::vector<wire::Spawned> queuedSpawns_;
  // Per waiting view, its messages in order (enough for a key and the deltas after it).
  std::map<uint32_t, std::vector<std::vector<uint8_t>>> queuedStreams_;
  std::map<uint32_t, NetStreamPacker> packers_;
  std::map<uint32_t, NetStreamUnpacker> unpackers_;
  NetViewStats stats_;
};

}  // namespace dw
