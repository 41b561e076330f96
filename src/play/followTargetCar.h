#pragma once
// A smooth chase camera: behind the target by `distance`, above it by `height`, turning after
// the target's heading and rising and falling with it, each with its own damping. Runs after
// every per-frame update, so the car has moved for the frame before the camera follows.
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace dw {

class followTargetCar : public Behaviour {
 public:
  Ref<Transform> target;
  float distance = 4;          // m behind the target
  float height = 1.5f;         // m above it
  float heightDamping = 2;     // 1/s
  float rotationDamping = 3;   // 1/s
  Vec3 pos;                    // where the camera was put this frame

  void LateUpdate() override;

  static void Reflect(auto& t) {
    t.field("target", &followTargetCar::target)
        .field("distance", &followTargetCar::distance)
        .field("height", &followTargetCar::height)
        .field("heightDamping", &followTargetCar::heightDamping)
        .field("rotationDamping", &followTargetCar::rotationDamping);
  }
};

}  // namespace dw
