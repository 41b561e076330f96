#pragma once
// Traffic without physics: the car's transform turns a little towards its waypoint and slides
// 0.1 units forward every fixed step, whatever is in front of it; the road graph's
// "checkpoint" triggers hand it its waypoints as they do carBotScript's.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace dw {

class botWOPhysScript : public Behaviour {
 public:
  Ref<GameObject> currentWaypointObject;
  Vec3 oldAngles;  // degrees, the car's Euler angles at the start of the step
  Ref<GameObject> visibleTrigger;
  bool firstRotation = true;  // no "checkpoint" entered yet (see carBotScript's)

  void FixedUpdate() override;
  void OnTriggerEnter(Collider& other) override;

  static void Reflect(auto& t) {
    t.field("currentWaypointObject", &botWOPhysScript::currentWaypointObject)
        .field("visibleTrigger", &botWOPhysScript::visibleTrigger)
        .field("firstRotation", &botWOPhysScript::firstRotation);
  }
};

}  // namespace dw
