/*
 * Runs a clock through the current state and writes the keyed values for that time into local
 * transforms. Play chooses the state, finds what its tracks move and writes the pose at once;
 * Update then advances the clock and either writes the pose itself or leaves that to
 * AnimatorCulling, which calls Apply later. targets_ runs parallel to the state's tracks, so
 * Resolve must follow each change of current_.
 */
#include "platform/anim/Animator.h"

#include <cmath>

#include "platform/anim/AnimatorCulling.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/FieldCodecs.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ViewVolume.h"

namespace dw {

void FieldCodec<AnimProperty>::Read(const Json& j, AnimProperty& v, LoadContext& ctx, const std::string& p) {
  if (j == "position")
    v = AnimProperty::Position;
  else if (j == "rotation")
    v = AnimProperty::Rotation;
  else if (j == "scale")
    v = AnimProperty::Scale;
  else
    ctx.Fail(p, "expected \"position\", \"rotation\" or \"scale\", got " + DescribeJson(j));
}

void FieldCodec<AnimatorCullingMode>::Read(const Json& j, AnimatorCullingMode& v, LoadContext& ctx, const std::string& p) {
  if (j == "AlwaysAnimate")
    v = AnimatorCullingMode::AlwaysAnimate;
  else if (j == "CullUpdateTransforms")
    v = AnimatorCullingMode::CullUpdateTransforms;
  else
    ctx.Fail(p, "expected \"AlwaysAnimate\" or \"CullUpdateTransforms\", got " + DescribeJson(j));
}

Vec3 AnimTrack::Sample(float t) const {
  if (keys.empty()) return {};
  if (t <= keys.front().time) return keys.front().value;
  // The first key later than t ends the span, so two later keys sharing a time make a jump to the
  // second.
  for (size_t i = 1; i < keys.size(); ++i)
    if (t < keys[i].time) {
      const AnimKey& a = keys[i - 1];
      const AnimKey& b = keys[i];
      // With x going from 30 at 0 s to -30 at 0.5 s, t = 0.125 gives f = 0.25 and x = 15. Euler
      // angles blend as plain numbers, so 350 to 10 turns back through 180.
      float f = b.time > a.time ? (t - a.time) / (b.time - a.time) : 1.0f;
      return a.value + (b.value - a.value) * f;
    }
  return keys.back().value;
}

int Animator::Index(const std::string& name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

float Animator::normalizedTime() const {
  if (current_ < 0) return 0;
  float d = states[current_].duration;
  return d > 0 ? time_ / d : 1.0f;
}

void Animator::Play(const std::string& name, float normalizedTime) {
  int i = Index(name);
  if (i < 0) {
    Log::Warning(gameObject().name + ": Animator has no state \"" + name + "\"");
    return;
  }
  current_ = i;
  // Not capped above: 1.5 on a 2 s state starts at 3 s, which a loop samples at 1 s.
  time_ = std::max(0.0f, normalizedTime) * states[i].duration;
  // Needed even when the old and new states have equally many tracks, a change the size check in
  // Apply cannot notice.
  Resolve();
  Apply();
}

void Animator::Start() {
  if (current_ < 0 && !defaultState.empty()) Play(defaultState);
}

void Animator::Update() {
  if (current_ < 0) return;
  const AnimState& s = states[current_];
  time_ += time().deltaTime * speed;
  if (!s.loop && time_ > s.duration) time_ = s.duration;
  // A culled animator joins the list once; from then on Render writes its pose.
  if (!culled())
    Apply();
  else if (!inCulling_)
    world().service<AnimatorCulling>().Add(*this);
}

void Animator::OnDisable() {
  if (AnimatorCulling* c = world().findService<AnimatorCulling>(); c && inCulling_) c->Remove(*this);
}

float Animator::Reach() {
  if (reach_ >= 0) return reach_;
  // Twice what the meshes reach in the pose of the moment, so that a limb swung out stays
  // inside.
  const Vec3 at = transform().position();
  float most = 0;
  for (MeshRenderer* r : gameObject().GetComponentsInChildren<MeshRenderer>()) {
    Vec3 c;
    float radius;
    if (DrawnSphere(*r, c, radius)) most = std::max(most, Vec3::Distance(c, at) + radius);
  }
  // Measured once and kept: a mesh centred 1 m away with radius 0.5 gives 2 * 1.5 = 3.
  return reach_ = 2 * most;
}

void Animator::Resolve() {
  targets_.clear();
  // A path that finds no child still takes its slot, which keeps the indices aligned; Apply skips
  // it.
  for (const AnimTrack& tr : states[current_].tracks)
    targets_.emplace_back(tr.path.empty() ? &transform() : transform().Find(tr.path));
}

void Animator::Apply() {
  const AnimState& s = states[current_];
  if (targets_.size() != s.tracks.size()) Resolve();  // the state's tracks were changed in code
  // A looping state samples within its length; the clock keeps counting rounds.
  float t = s.loop && s.duration > 0 ? std::fmod(time_, s.duration) : time_;
  for (size_t k = 0; k < s.tracks.size(); ++k) {
    const AnimTrack& tr = s.tracks[k];
    Transform* target = targets_[k].get();
    if (!target || tr.keys.empty()) continue;
    Vec3 v = tr.Sample(t);
    switch (tr.property) {
      case AnimProperty::Position: target->SetLocalPosition(v); break;
      case AnimProperty::Rotation: target->SetLocalEulerAngles(v); break;
      case AnimProperty::Scale: target->SetLocalScale(v); break;
    }
  }
}

DW_COMPONENT(Animator)

}  // namespace dw
