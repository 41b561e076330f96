#include "platform/vehicles/CarCameraRig.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/data/Reflection.h"
#include "platform/render/MeshBounds.h"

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

void CarCameraRig::SetTowed(Transform* load) {
  towed_ = load;
  if (!load) return;
  // A load with no meshes counts as a point at its origin.
  towedBox_ = LocalMeshBounds(load->gameObject()).value_or(Bounds{});
}

void CarCameraRig::ClearOfLoad(Vec3 carPos, float& wantDistance, float& wantHeight) const {
  const Transform* load = towed_.get();
  if (!load) return;
  // The load swings behind the car on its hitch, but its farthest corner stays about as far
  // from the car: a camera farther away than that, all round, is outside the load's box.
  float reach = 0, top = -1e30f;
  const Vec3 a = towedBox_.min(), b = towedBox_.max();
  for (int corner = 0; corner < 8; ++corner) {
    const Vec3 p = load->TransformPoint({corner & 1 ? b.x : a.x, corner & 2 ? b.y : a.y, corner & 4 ? b.z : a.z});
    reach = std::fmax(reach, std::hypot(p.x - carPos.x, p.z - carPos.z));
    top = std::fmax(top, p.y - carPos.y);
  }
  wantDistance = std::fmax(wantDistance, reach + towClearance);
  wantHeight = std::fmax(wantHeight, top + towClearance);
  wantHeight = std::fmax(wantHeight, lookAtHeight + wantDistance * std::tan(towPitch * Mathf::Deg2Rad));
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
  float wantDistance = distance, wantHeight = height;
  ClearOfLoad(carPos, wantDistance, wantHeight);
  if (snap) {
    yaw_ = carYaw;
    camY_ = carPos.y + wantHeight;
    distance_ = wantDistance;
  } else {
    if (kmh >= minFollowSpeed) yaw_ = Mathf::LerpAngle(yaw_, carYaw, Follow(rotationDamping, dt));
    camY_ = Mathf::LerpUnclamped(camY_, carPos.y + wantHeight, Follow(heightDamping, dt));
    distance_ = Mathf::LerpUnclamped(distance_, wantDistance, Follow(heightDamping, dt));
  }
  const Vec3 back = Quat::AngleAxis(yaw_, Vec3::Up()) * Vec3::Back() * distance_;
  self.SetPosition(Vec3(carPos.x + back.x, camY_, carPos.z + back.z));
  self.LookAt(carPos + Vec3::Up() * lookAtHeight);
}

}  // namespace dw
