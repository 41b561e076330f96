/*
 * Write and Read share one walk over the object's components that skips inactive ones, so both
 * devices need the same observed components enabled for the values to line up.
 */
#include "platform/net/NetView.h"

#include "platform/data/Reflection.h"

namespace dw {

DW_COMPONENT(NetView)

void NetView::Exchange(NetStream& stream) {
  for (const auto& c : gameObject().components())
    if (auto* o = dynamic_cast<NetObserved*>(c.get()); o && c->isActiveAndEnabled()) o->OnSerializeView(stream);
}

std::vector<uint8_t> NetView::Write() {
  NetStream stream;
  Exchange(stream);
  return stream.bytes();
}

void NetView::Read(std::span<const uint8_t> message) {
  NetStream stream(message);
  Exchange(stream);
}

}  // namespace dw
