/*
 * Lists animators in the culled mode and, in Render, writes the pose of those that an enabled
 * camera's view holds. Each animator knows its own slot, so leaving needs no search.
 */
#include "platform/anim/AnimatorCulling.h"

#include "platform/anim/Animator.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"

namespace dw {

void AnimatorCulling::Add(Animator& a) {
  a.inCulling_ = true;
  a.cullSlot_ = animators_.size();
  animators_.push_back(&a);
}

void AnimatorCulling::Remove(Animator& a) {
  a.inCulling_ = false;
  // The last entry fills the gap and takes over its slot number, so the list keeps no order.
  Animator* last = animators_.back();
  animators_[a.cullSlot_] = last;
  last->cullSlot_ = a.cullSlot_;
  animators_.pop_back();
}

void AnimatorCulling::Render() {
  const Renderer* renderer = world_.findService<Renderer>();
  if (!renderer || animators_.empty()) return;
  views_.clear();
  for (const Camera* c : renderer->cameras())
    if (c->isActiveAndEnabled()) views_.push_back(ViewVolume::Of(*c));
  for (Animator* a : animators_) {
    // One switched back to AlwaysAnimate stays listed but is posed by its own Update.
    if (a->current_ < 0 || !a->culled()) continue;
    const Vec3 at = a->transform().position();
    const float reach = a->Reach();
    for (const ViewVolume& v : views_)
      if (v.Holds(at, reach)) {
        a->Apply();
        break;
      }
  }
}

}  // namespace dw
