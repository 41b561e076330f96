#pragma once
// A city traffic car on wheel colliders that drives itself: every fixed step it looks straight
// ahead for something to stop for, steers to its waypoint (a fixed list, or a random route
// through the road graph picked at each waypoint's "checkpoint" trigger), carries its
// visibility trigger along, and drives its wheels through the shared traffic drive.
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "traffic/TrafficDrive.h"

namespace dw {

class Rigidbody;
class AudioSource;

class carBotScript : public Behaviour, public TrafficDrive {
 public:
  Ref<Transform> COM;  // its local position becomes the body's centre of mass
  std::vector<Ref<GameObject>> target;  // list mode's waypoints, in order
  int currentWaypoint = 0;
  Ref<GameObject> currentWaypointObject;  // random-route mode's waypoint
  bool randomTargets = false;             // random-route mode
  int lap = 0;                            // list mode's wraps to the first waypoint
  float waypointDistance = 0;             // m
  // No "checkpoint" entered yet: the first one met hands out the waypoint, whichever lane it is
  // on. A car placed with its waypoint already given is placed with this false, so another
  // lane's checkpoint it starts in or passes cannot turn it round.
  bool firstRotation = true;
  Ref<GameObject> visibleTrigger;

  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter(Collider& other) override;

  void CheckWay();
  void NavigateTowardsWaypoint();
  void NavigateRandomWaypoint();

  static void Reflect(auto& t) {
    ReflectDrive(t);
    t.field("COM", &carBotScript::COM)
        .field("target", &carBotScript::target)
        .field("currentWaypoint", &carBotScript::currentWaypoint)
        .field("currentWaypointObject", &carBotScript::currentWaypointObject)
        .field("randomTargets", &carBotScript::randomTargets)
        .field("visibleTrigger", &carBotScript::visibleTrigger)
        .field("firstRotation", &carBotScript::firstRotation)
        .op("ifAlife", &carBotScript::ifAlife);
  }

 private:
  float now() const;
  // The waypoint at the car's height, in the car's frame.
  Vec3 Relative(const GameObject& waypoint) const;
  Ref<Rigidbody> body_;
  Ref<AudioSource> engineSound_;
};

}  // namespace dw
