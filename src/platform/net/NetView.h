#pragma once
// The per-object networked view: which networked object this is (its view id), whether this
// device owns it, and its stream. On the owner the service asks the view for a message and the
// observed components on the object write into it; on every other device the view hands what
// arrived to the same components, which read it back in the same order.
//
// The room service gives a remote copy its id and owner before the copy's components wake, so
// they can pick their role in Awake. A view that was never given an id is not networked.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/net/NetStream.h"

namespace dw {

// A component that travels in its object's view stream.
class NetObserved {
 public:
  virtual ~NetObserved() = default;
  virtual void OnSerializeView(NetStream& stream) = 0;
};

class NetView : public Behaviour {
 public:
  uint32_t viewId = 0;  // 0: not networked
  int ownerSlot = -1;
  bool isMine = true;

  // Set by the service before the object's components wake.
  void Assign(uint32_t id, int owner, bool mine) {
    viewId = id;
    ownerSlot = owner;
    isMine = mine;
  }

  // Owner: one stream message from every observed component, in component order.
  std::vector<uint8_t> Write();
  // Copy: hands a received message to the observed components.
  void Read(std::span<const uint8_t> message);

  static void Reflect(auto&) {}

 private:
  void Exchange(NetStream& stream);
};

}  // namespace dw
