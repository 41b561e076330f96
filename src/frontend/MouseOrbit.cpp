/*
 * Turns mouse input into yaw, pitch and distance, from which Place works out the camera's pose
 * afresh.
 */
#include "frontend/MouseOrbit.h"

#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/input/Input.h"

namespace dw {

DW_COMPONENT(MouseOrbit)

void MouseOrbit::Start() { Place(); }

void MouseOrbit::LateUpdate() {
  const Input& in = world().service<Input>();
  yaw += in.GetAxis("Mouse X") * xSpeed * 0.02f;
  // One unit of mouse axis at ySpeed 120 tilts by 2.4 degrees; yaw has no limits.
  pitch = Mathf::Clamp(pitch - in.GetAxis("Mouse Y") * ySpeed * 0.02f, yMinLimit, yMaxLimit);
  distance = Mathf::Clamp(distance - in.GetAxis("Mouse ScrollWheel") * zoomSpeed, minDistance, maxDistance);
  Place();
}

void MouseOrbit::Place() {
  const Vec3 centre = (target ? target->position() : Vec3{}) + targetOffset;
  const Quat q = Quat::Euler(pitch, yaw, 0);
  // Stepping back along the camera's own forward direction keeps the centre in the middle of the
  // view.
  transform().SetPositionAndRotation(centre - q * Vec3::Forward() * distance, q);
}

}  // namespace dw
