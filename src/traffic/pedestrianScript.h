#pragma once
// Someone on the pavement: walks straight at the pedestrian waypoint it heads for, and on
// arriving picks one of that waypoint's successors, stands three seconds, then walks on. It is
// moved by its transform alone.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace dw {

class pedestrianScript : public Behaviour {
 public:
  static constexpr float kStepLength = 0.02f;    // m per fixed step
  static constexpr float kArrivalRadius = 0.5f;  // m
  static constexpr float kStandTime = 3.0f;      // s, scaled

  Ref<GameObject> target;  // the pedestrian waypoint it walks to
  bool isWalk = true;      // false while standing at a waypoint

  void Start() override;
  void FixedUpdate() override;

  static void Reflect(auto& t) { t.field("target", &pedestrianScript::target).field("isWalk", &pedestrianScript::isWalk); }

 private:
  Coroutine WaypointStop();
  void Play(const char* state);
};

}  // namespace dw
