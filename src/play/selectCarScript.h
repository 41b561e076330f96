#pragma once
// Points the followTargetCar on a camera at one car of those placed in the scene, chosen by
// the scene itself (`carIndex`), once the player has chosen any car in the garage.
#include <vector>

#include "platform/core/Behaviour.h"

namespace dw {

class Camera;

class selectCarScript : public Behaviour {
 public:
  std::vector<Ref<GameObject>> cars;
  Ref<Camera> camera;
  int carIndex = 0;  // index into cars; the scene's own, not the stored choice

  void Start() override;

  static void Reflect(auto& t) {
    t.field("cars", &selectCarScript::cars)
        .field("camera", &selectCarScript::camera)
        .field("carIndex", &selectCarScript::carIndex);
  }
};

}  // namespace dw
