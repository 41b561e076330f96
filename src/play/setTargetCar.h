#pragma once
// Points the followTargetCar on the same object at the car the player chose in the garage,
// from the cars placed in the scene, when the scene starts.
#include <vector>

#include "platform/core/Behaviour.h"

namespace dw {

class setTargetCar : public Behaviour {
 public:
  std::vector<Ref<GameObject>> cars;  // by car index

  void Start() override;

  static void Reflect(auto& t) { t.field("cars", &setTargetCar::cars); }
};

}  // namespace dw
