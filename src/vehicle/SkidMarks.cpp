/*
 * Follows each wheel through its slide in the physics step and turns the distance covered into
 * strips, each starting where the last ended. FreeMark finds or makes a strip and Lay places it.
 */
#include "vehicle/SkidMarks.h"

#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scenes/SceneManager.h"
#include "vehicle/WheelSlip.h"

namespace dw {

DW_COMPONENT(SkidMarks)

void SkidMarks::Start() {
  for (WheelCollider* w : gameObject().GetComponentsInChildren<WheelCollider>())
    tracks_.push_back({Ref<WheelCollider>(w), false, {}});
}

void SkidMarks::FixedUpdate() {
  for (Track& t : tracks_) {
    const WheelCollider* w = t.wheel.get();
    WheelHit hit;
    const bool sliding = w && SlideSpeed(*w, &hit) >= slideSpeed;
    if (!sliding) {
      // Ends the chain, so the next slide starts at its own first point instead of being joined to
      // this one.
      t.sliding = false;
      continue;
    }
    // A mark sits a hair above the ground, so it does not flicker into it.
    const Vec3 at = hit.point + hit.normal * 0.02f;
    if (!t.sliding) {
      t.sliding = true;
      t.from = at;
      continue;
    }
    if (Vec3::Distance(t.from, at) >= spacing) {
      Lay(t.from, at, hit.normal);
      t.from = at;
    }
  }
}

GameObject* SkidMarks::FreeMark() {
  // Strips destroyed elsewhere leave empty references, which must go before the loop below
  // dereferences them.
  std::erase_if(pool_, [](const Ref<GameObject>& g) { return !g; });
  for (const Ref<GameObject>& g : pool_)
    if (!g->activeSelf()) return g.get();
  if (static_cast<int>(pool_.size()) < poolSize) {
    GameObject* g = world().service<SceneManager>().Instantiate(markTemplate);
    if (!g) return nullptr;
    pool_.emplace_back(g);
    return g;
  }
  if (pool_.empty()) return nullptr;
  // The pool may have shrunk since the last reuse; the modulo also wraps 40 back to 0 in a pool of
  // 40.
  next_ %= pool_.size();
  GameObject* g = pool_[next_++].get();
  g->SetActive(false);  // laid anew: its life starts again when it is switched back on
  return g;
}

void SkidMarks::Lay(Vec3 from, Vec3 to, Vec3 normal) {
  GameObject* g = FreeMark();
  if (!g) return;
  const Vec3 along = to - from;
  Transform& t = g->transform();
  t.SetPosition((from + to) * 0.5f);
  t.SetRotation(Quat::LookRotation(along, normal));
  t.SetLocalScale({width, 1, along.Magnitude()});
  // Switched on last, once the strip is in place.
  g->SetActive(true);
  ++laid_;
}

}  // namespace dw
