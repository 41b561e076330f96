/*
 * Passes a component's switching and coroutine requests to its world.
 */
#include "platform/core/Behaviour.h"

#include "platform/core/World.h"

namespace dw {

const Time& Behaviour::time() const { return world().time(); }

void Behaviour::SetEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  // Before attachment or on an inactive object only the flag changes; GameObject::Attach reads it
  // when deciding whether to enable.
  if (!owner_ || !owner_->activeInHierarchy()) return;
  if (e && !live_)
    world().Enable(*this);
  else if (!e && live_)
    world().Disable(*this);
}

void Behaviour::StartCoroutine(Coroutine co) { world().StartCoroutine(*this, std::move(co)); }

void Behaviour::StopAllCoroutines() { world().StopCoroutines(*this); }

}  // namespace dw
