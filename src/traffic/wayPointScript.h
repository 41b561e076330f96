#pragma once
// One node of the road graph: the waypoints that may follow it, the speed threshold near it,
// and its "checkpoint" trigger that traffic picks its next waypoint at. At start it hides its
// marker, faces its first successor and, one time in six, seeds a car of the package's AI on
// the "AI_Traffic" loop.
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace dw {

class Random;

class wayPointScript : public Behaviour {
 public:
  bool isStop = false;
  float speed = 0;  // threshold near this waypoint, in the comparing car's own terms
  float brakeMultiplier = 0;
  int waypointNumber = 0;
  std::vector<Ref<GameObject>> nextTargets;  // the first one is the way straight on
  int botsCount = 0;  // car models 1..botsCount of the car catalogue may be spawned here
  Ref<GameObject> waypointVhicle;  // what this waypoint spawned
  Ref<GameObject> cameraTrigger;

  void Start() override;

  // A successor drawn uniformly; null when there is none.
  GameObject* PickNext(Random& random) const;
  // A traffic car entered `entered`: when it is a "checkpoint" waypoint, the car's first one
  // hands it a random successor (true: turn at once to face it), and the waypoint it heads
  // for hands it the next. Both kinds of traffic follow the graph by this rule.
  static bool TakeCheckpoint(GameObject& entered, Random& random, Ref<GameObject>& current, bool& firstRotation);
  // The template a spawn here uses, drawn from the catalogue's cars 1..botsCount that drive in
  // no mission group; empty when there is none.
  std::string DrawTemplate(Random& random) const;
  // Spawns one AI car of `templateName` here and hands it to the package's driver; null (with
  // the template loader's one line) when the template is missing.
  GameObject* Spawn(const std::string& templateName);

  static void Reflect(auto& t) {
    t.field("isStop", &wayPointScript::isStop)
        .field("speed", &wayPointScript::speed)
        .field("brakeMultiplier", &wayPointScript::brakeMultiplier)
        .field("waypointNumber", &wayPointScript::waypointNumber)
        .field("nextTargets", &wayPointScript::nextTargets)
        .field("botsCount", &wayPointScript::botsCount)
        .field("waypointVhicle", &wayPointScript::waypointVhicle)
        .field("cameraTrigger", &wayPointScript::cameraTrigger);
  }
};

}  // namespace dw
