/*
 * Maps view ids to the networked objects on this device and routes spawns, despawns and stream
 * messages to them. While a scene load is pending, spawns are queued along with the streams that
 * belong to them; PlayQueued later runs both through the normal path. Outgoing messages go through
 * one packer per view and incoming ones through one unpacker per view, since deltas depend on that
 * view's previous message. An entry can outlive its object, in which case its reference yields
 * null and ForEachOwned removes it.
 */
#include "platform/net/NetViews.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/scenes/SceneManager.h"

namespace dw {

namespace {

Vec3 ToVec3(wire::Vec3f v) { return {v.x, v.y, v.z}; }
Quat ToQuat(wire::Quatf q) { return Quat{q.x, q.y, q.z, q.w}; }

}  // namespace

NetViews::NetViews(World& world) : world_(world) {}

bool NetViews::waiting() const { return world_.service<SceneManager>().loadPending(); }

// Null both for an unknown id and for an entry whose object is gone.
NetView* NetViews::Find(uint32_t viewId) const {
  auto it = views_.find(viewId);
  return it == views_.end() ? nullptr : it->second.view.get();
}

GameObject* NetViews::MakeOwn(uint32_t viewId, int slot, const std::string& templateName, Vec3 position, Quat rotation) {
  GameObject* g = world_.service<SceneManager>().Instantiate(templateName, position, rotation, nullptr, [&](GameObject& o) {
    if (auto* v = o.GetComponent<NetView>()) v->Assign(viewId, slot, true);
  });
  // Only an object that was made and carries a NetView is held; without one it is still returned
  // to the caller.
  if (auto* v = g ? g->GetComponent<NetView>() : nullptr) views_[viewId] = {v, true};
  return g;
}

void NetViews::Spawned(const wire::Spawned& s, int mySlot, const std::vector<std::string>& allowedTemplates) {
  if (!waiting()) return MakeCopy(s, mySlot, allowedTemplates);
  queuedSpawns_.push_back(s);
  ++stats_.queued;
}

void NetViews::MakeCopy(const wire::Spawned& s, int mySlot, const std::vector<std::string>& allowedTemplates) {
  // The service's confirmation of this device's own spawn: the object is here already.
  if (s.ownerSlot == mySlot) return;
  // A repeated spawn of a live view is ignored, so an id never has two copies.
  if (Find(s.viewId)) return;
  const std::string who = "view " + std::to_string(s.viewId) + " of slot " + std::to_string(s.ownerSlot);
  // The owner comes from the service; an id outside its block would let one player's spawn
  // pass for another's.
  if (!wire::InViewBlock(s.viewId, s.ownerSlot)) {
    ++stats_.badSpawn;
    Log::Warning("room service: " + who + " dropped: the id is not in the owner's block");
    return;
  }
  if (!allowedTemplates.empty() &&
      std::find(allowedTemplates.begin(), allowedTemplates.end(), s.templateName) == allowedTemplates.end()) {
    ++stats_.badSpawn;
    Log::Warning("room service: " + who + " dropped: template \"" + s.templateName + "\" is not one a player drives");
    return;
  }
  GameObject* g = world_.service<SceneManager>().Instantiate(
      s.templateName, ToVec3(s.position), ToQuat(s.rotation), nullptr, [&](GameObject& o) {
        if (auto* v = o.GetComponent<NetView>()) v->Assign(s.viewId, s.ownerSlot, false);
      });
  if (!g) return;
  // Whether the template has a NetView shows only after it is instantiated, so an object without
  // one is destroyed again.
  auto* v = g->GetComponent<NetView>();
  if (!v) {
    ++stats_.badSpawn;
    Log::Warning("room service: " + who + " dropped: template \"" + s.templateName + "\" has no NetView");
    world_.Destroy(*g);
    return;
  }
  views_[s.viewId] = {v, false};
}

// Clears the queues as well, so a view that came and went during a scene load is not created
// afterwards. Dropping the unpacker makes a later view with this id start from a key.
void NetViews::Despawned(uint32_t viewId) {
  std::erase_if(queuedSpawns_, [&](const wire::Spawned& s) { return s.viewId == viewId; });
  queuedStreams_.erase(viewId);
  unpackers_.erase(viewId);
  auto it = views_.find(viewId);
  if (it == views_.end()) return;
  if (NetView* v = it->second.view.get()) world_.Destroy(v->gameObject());
  views_.erase(it);
}

void NetViews::Stream(uint32_t viewId, std::span<const uint8_t> data) {
  // Only streams whose spawn is itself queued wait; a view already held keeps receiving during the
  // load.
  if (waiting() && std::any_of(queuedSpawns_.begin(), queuedSpawns_.end(),
                               [&](const wire::Spawned& s) { return s.viewId == viewId; })) {
    auto& waiting = queuedStreams_[viewId];
    // Keeps the newest 2 × 10 = 20 messages. With a key at least every tenth, an unbroken run of
    // that length contains one to start from.
    if (waiting.size() >= 2 * NetStreamPacker::kKeyEvery) waiting.erase(waiting.begin());
    waiting.emplace_back(data.begin(), data.end());
    ++stats_.queued;
    return;
  }
  NetView* v = Find(viewId);
  if (!v) {
    // Streams race spawns and scene changes: one for a view not here (yet, or any more) is
    // normal and says nothing about its sender.
    ++stats_.unknownView;
    return;
  }
  if (v->isMine) {
    // Warns for the first one only; the rest are just counted, so a steady stream cannot flood the
    // log.
    if (++stats_.ownView == 1)
      Log::Warning("room service: a stream for view " + std::to_string(viewId) + ", which this device drives, dropped");
    return;
  }
  // The first message creates an empty unpacker, which refuses deltas until a key arrives.
  auto written = unpackers_[viewId].Unpack(data);
  if (!written) {
    ++stats_.unreadable;
    return;
  }
  v->Read(*written);
}

// Each call advances the view's sequence and delta base, so call it once per message and send the
// result.
std::vector<uint8_t> NetViews::Message(NetView& view) { return packers_[view.viewId].Pack(view.Write()); }

void NetViews::PlayQueued(int mySlot, const std::vector<std::string>& allowedTemplates) {
  if (queuedSpawns_.empty() || waiting()) return;
  // Moved out first, so the replay works on its own lists while the members are empty again.
  // Spawns go before streams, which need their view to exist.
  const auto spawns = std::move(queuedSpawns_);
  auto streams = std::move(queuedStreams_);
  queuedSpawns_.clear();
  queuedStreams_.clear();
  for (const wire::Spawned& s : spawns) MakeCopy(s, mySlot, allowedTemplates);
  for (const auto& [id, messages] : streams)
    for (const auto& data : messages) Stream(id, data);
}

// The callbacks run while views_ is being walked, so they must not remove entries from it.
void NetViews::ForEachOwned(const std::function<void(NetView&)>& f, const std::function<void(uint32_t)>& gone) {
  for (auto it = views_.begin(); it != views_.end();) {
    NetView* v = it->second.view.get();
    if (!v) {
      // A view's object went without a word to the room: its owner says so now.
      if (it->second.mine) gone(it->first);
      packers_.erase(it->first);
      unpackers_.erase(it->first);
      it = views_.erase(it);
      continue;
    }
    // An inactive own view is skipped but stays held, and is sent again once it is active.
    if (v->isMine && v->isActiveAndEnabled()) f(*v);
    ++it;
  }
}

void NetViews::ForEach(const std::function<void(const NetView&)>& f) const {
  for (const auto& [id, held] : views_)
    if (const NetView* v = held.view.get()) f(*v);
}

// Destroys copies only; this device's own objects stay in the world and are merely forgotten here.
// The stats keep counting.
void NetViews::Clear() {
  for (auto& [id, held] : views_)
    if (NetView* v = held.view.get(); v && !held.mine) world_.Destroy(v->gameObject());
  views_.clear();
  queuedSpawns_.clear();
  queuedStreams_.clear();
  packers_.clear();
  unpackers_.clear();
}

}  // namespace dw
