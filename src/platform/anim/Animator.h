#pragma once
// Plays named states on an object. A state is a length, a loop flag and keyed tracks that move
// the object or one of its children (local position, rotation as Euler degrees, or scale),
// linear between keys; a state without tracks is only a name and a clock, which is enough for
// code that asks which state runs.
//
// With "cullingMode": "CullUpdateTransforms" the clock runs on as ever but the pose is written
// only in frames where some camera can draw the figure (AnimatorCulling): a crowd out of view
// costs its clocks alone, and since a pose depends on nothing but the clock, a figure coming
// into view stands exactly as it would had it been moved all along.
//
//   { "type": "Animator", "defaultState": "idle1", "states": [
//       { "name": "idle1", "duration": 2 },
//       { "name": "walk", "duration": 1, "loop": true, "tracks": [
//           { "path": "legL", "property": "rotation",
//             "keys": [ { "time": 0, "value": [30, 0, 0] }, { "time": 0.5, "value": [-30, 0, 0] },
//                       { "time": 1, "value": [30, 0, 0] } ] } ] } ] }
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/data/Reflection.h"

namespace dw {

struct AnimKey {
  float time = 0;  // s from the state's start
  Vec3 value;
  static void Reflect(auto& t) { t.field("time", &AnimKey::time).field("value", &AnimKey::value); }
};

enum class AnimProperty { Position, Rotation, Scale };  // local; rotation as Euler degrees

enum class AnimatorCullingMode { AlwaysAnimate, CullUpdateTransforms };

// "AlwaysAnimate" or "CullUpdateTransforms".
template <>
struct FieldCodec<AnimatorCullingMode> {
  static void Read(const Json& j, AnimatorCullingMode& v, LoadContext& ctx, const std::string& p);
};

// "position", "rotation" or "scale".
template <>
struct FieldCodec<AnimProperty> {
  static void Read(const Json& j, AnimProperty& v, LoadContext& ctx, const std::string& p);
};

struct AnimTrack {
  std::string path;  // child path from the animator's object; "" = the object
  AnimProperty property = AnimProperty::Position;
  std::vector<AnimKey> keys;         // in time order
  static void Reflect(auto& t) {
    t.field("path", &AnimTrack::path).field("property", &AnimTrack::property).field("keys", &AnimTrack::keys);
  }
  // The keyed value at a time: held before the first key and after the last.
  Vec3 Sample(float time) const;
};

struct AnimState {
  std::string name;
  float duration = 1;  // s
  bool loop = true;    // false: holds the last pose when the time is up
  std::vector<AnimTrack> tracks;
  static void Reflect(auto& t) {
    t.field("name", &AnimState::name)
        .field("duration", &AnimState::duration)
        .field("loop", &AnimState::loop)
        .field("tracks", &AnimState::tracks);
  }
};

class Animator : public Behaviour {
 public:
  std::vector<AnimState> states;
  std::string defaultState;  // played at start when nothing else was asked for
  float speed = 1;
  AnimatorCullingMode cullingMode = AnimatorCullingMode::AlwaysAnimate;

  // Starts a state from its beginning (or from a fraction of its length); an unknown name
  // leaves the current state playing.
  void Play(const std::string& state, float normalizedTime = 0);
  bool IsInState(const std::string& state) const { return current_ >= 0 && states[current_].name == state; }
  // Time through the current state, 0..1 (counting past 1 for a looping state's rounds).
  float normalizedTime() const;

  void Start() override;
  void Update() override;
  void OnDisable() override;

  static void Reflect(auto& t) {
    t.field("states", &Animator::states)
        .field("defaultState", &Animator::defaultState)
        .field("speed", &Animator::speed)
        .field("cullingMode", &Animator::cullingMode);
  }

 private:
  friend class AnimatorCulling;
  bool culled() const { return cullingMode == AnimatorCullingMode::CullUpdateTransforms; }
  // What the figure's meshes may reach from its object, m: the whole figure in any pose.
  float Reach();
  int Index(const std::string& state) const;
  void Resolve();
  void Apply();
  int current_ = -1;
  float time_ = 0;  // s into the current state
  // What each track of the current state moves, found when the state starts: a path search
  // every frame for every track cost more than the keys themselves.
  std::vector<Ref<Transform>> targets_;
  float reach_ = -1;  // found on first use
  bool inCulling_ = false;
  size_t cullSlot_ = 0;  // its place in AnimatorCulling's list
};

}  // namespace dw
