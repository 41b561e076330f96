#pragma once
// One node of the pavements' own graph: at start it hides its marker and puts one pedestrian
// here, of a model drawn from 1..pedestrianTypesCount, heading for the first successor.
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace dw {

class Random;

class pedestrianWaypointScript : public Behaviour {
 public:
  std::vector<Ref<GameObject>> nextWaypoint;  // the first is where the new pedestrian goes
  int pedestrianTypesCount = 0;  // models "pedestrian1Prefab" .. "pedestrian<count>Prefab"

  void Start() override;

  // The model number a pedestrian here gets: 1 to pedestrianTypesCount, both included.
  int DrawModel(Random& random) const;
  // A successor drawn uniformly; null when there is none.
  GameObject* PickNext(Random& random) const;

  static void Reflect(auto& t) {
    t.field("nextWaypoint", &pedestrianWaypointScript::nextWaypoint)
        .field("pedestrianTypesCount", &pedestrianWaypointScript::pedestrianTypesCount);
  }
};

}  // namespace dw
