#include "platform/vehicles/CarCameraRig.h"

#include <cmath>

#include "platform/core/Time.h"
#include "platform/data/Reflection.h"

namespace dw {

DW_COMPONENT(CarCameraRig)

namespace {
// The fraction of the way to close in a frame of dt with damping d: 1 - e^(-d dt).
float Follow(float damping, float dt) { return damping > 0 ? 1.0f - std::exp(-damping * dt) : 1.0f; }
float Yaw(Vec3 v) { return std::atan2(v.x, v.z) * Mathf::Rad2Deg; }
}  // namespace

void CarCameraRig::SetPlayerCar(GameObject& car) {
  playerCar = &car.transform();
  placed_ = false;
}

void CarCameraRig::SetCinematic(bool on) {
  if (on && !cinematic && playerCar) {
    // Start the orbit where the camera is, so switching does not jump.
    Vec3 off = transform().position() - playerCar->position();
    orbitAngle_ = Yaw(off) - playerCar->eulerAngles().y;
  }
  cinematic = on;
  placed_ = placed_ && !on;
}

void CarCameraRig::LateUpdate() {
  if (!playerCar) return;
  Place(!placed_, time().deltaTime);
  placed_ = true;
}

void CarCameraRig::Place(bool snap, float dt) {
  Transform& car = *playerCar;
  const Vec3 carPos = car.position();
  Transform& self = transform();

  if (cinematic) {
    // The turntable: the orbit angle is measured from the car's nose, so a turning car (or
    // turntable) turns the view with it.
    orbitAngle_ = Mathf::Repeat(orbitAngle_ + orbitSpeed * dt, 360.0f);
    const Quat around = Quat::AngleAxis(car.eulerAngles().y + orbitAngle_, Vec3::Up());
    self.SetPosition(carPos + around * Vec3::Forward() * orbitDistance + Vec3::Up() * orbitHeight);
    self.LookAt(carPos + Vec3::Up() * lookAtHeight);
    lastCarPos_ = carPos;
    return;
  }

  // The heading to follow: the car's nose, while it moves (or just got the camera).
  const float carYaw = Yaw(car.forward());
  const float kmh = dt > 0 ? Vec3::Distance(carPos, lastCarPos_) / dt * 3.6f : 0.0f;
  lastCarPos_ = carPos;
  if (snap) {
    yaw_ = carYaw;
    camY_ = carPos.y + height;
  } else {
    if (kmh >= minFollowSpeed) yaw_ = Mathf::LerpAngle(yaw_, carYaw, Follow(rotationDamping, dt));
    camY_ = Mathf::LerpUnclamped(camY_, carPos.y + height, Follow(heightDamping, dt));
  }
  const Vec3 back = Quat::AngleAxis(yaw_, Vec3::Up()) * Vec3::Back() * distance;
  self.SetPosition(Vec3(carPos.x + back.x, camY_, carPos.z + back.z));
  self.LookAt(carPos + Vec3::Up() * lookAtHeight);
}

}  // namespace dw
