#pragma once
// A camera that orbits a target: dragging the mouse turns it (axes "Mouse X" and "Mouse Y"),
// the scroll wheel ("Mouse ScrollWheel") moves it in and out. The showroom switches it on
// only while the right mouse button is held; zooming works whenever it is on.
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace dw {

class Transform;

class MouseOrbit : public Behaviour {
 public:
  Ref<Transform> target;
  Vec3 targetOffset{0, 0.8f, 0};  // m above the target's origin
  float distance = 6;             // m
  float minDistance = 3, maxDistance = 14;  // m
  float xSpeed = 250, ySpeed = 120;         // degrees per unit of mouse axis
  float zoomSpeed = 8;                      // m per unit of scroll
  float yMinLimit = -5, yMaxLimit = 80;     // degrees of elevation
  float yaw = 0, pitch = 15;                // degrees, the current orbit

  void Start() override;
  void LateUpdate() override;

  static void Reflect(auto& t) {
    t.field("target", &MouseOrbit::target)
        .field("targetOffset", &MouseOrbit::targetOffset)
        .field("distance", &MouseOrbit::distance)
        .field("minDistance", &MouseOrbit::minDistance)
        .field("maxDistance", &MouseOrbit::maxDistance)
        .field("xSpeed", &MouseOrbit::xSpeed)
        .field("ySpeed", &MouseOrbit::ySpeed)
        .field("zoomSpeed", &MouseOrbit::zoomSpeed)
        .field("yMinLimit", &MouseOrbit::yMinLimit)
        .field("yMaxLimit", &MouseOrbit::yMaxLimit)
        .field("yaw", &MouseOrbit::yaw)
        .field("pitch", &MouseOrbit::pitch);
  }

  // Puts the camera where yaw, pitch and distance say.
  void Place();
};

}  // namespace dw
