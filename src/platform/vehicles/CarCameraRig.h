#pragma once
// The chase camera of the player's car. It sits on the camera's object or on a parent of it
// and moves that object: behind the car by `distance`, above it by `height`, turning after the
// car's heading with `rotationDamping` and rising and falling with `heightDamping`, looking at
// a point `lookAtHeight` above the car. In cinematic mode it circles the car slowly instead
// (the garage's turntable view).
//
// While the car tows something (a trailer), the camera keeps clear of it: it stands back
// beyond the load's farthest corner and rises over its top, each by `towClearance`, and high
// enough to look down on the car at `towPitch` over the load's roof, gliding there with the
// height damping, so it never sits inside the load's box nor sees only its roof.
//
// Damping d means the gap to where the camera wants to be shrinks by a factor e^(-d t): about
// 1/d seconds to close most of it, the same at any frame rate. It runs after every Update, so
// the car has moved for the frame before the camera follows.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/render/Mesh.h"

namespace dw {

class CarCameraRig : public Behaviour {
 public:
  Ref<Transform> playerCar;
  float distance = 6.5f;         // m behind the car
  float height = 2.2f;           // m above the car's origin
  float lookAtHeight = 1.0f;     // m above the car's origin
  float rotationDamping = 3.0f;  // 1/s
  float heightDamping = 2.0f;    // 1/s
  // Below this speed (km/h) the camera keeps its heading instead of swinging round behind a car
  // that creeps backwards or turns on the spot.
  float minFollowSpeed = 3.0f;   // km/h
  bool cinematic = false;
  float orbitSpeed = 12.0f;      // degrees per second, cinematic mode
  float orbitDistance = 6.0f;    // m from the car, cinematic mode
  float orbitHeight = 1.6f;      // m above the car, cinematic mode
  float towClearance = 2.0f;     // m beyond and over a towed load
  float towPitch = 28.0f;        // degrees down to the look-at point while towing

  // Follows this car from now on, from behind it at once (no swing in from the old place).
  void SetPlayerCar(GameObject& car);
  void SetCinematic(bool on);
  // The load the car now tows, measured by its meshes; null when it tows nothing.
  void SetTowed(Transform* load);
  Transform* towed() const { return towed_.get(); }
  // The cinematic orbit's angle round the car, degrees (0: in front of the car looking back).
  float orbitAngle() const { return orbitAngle_; }

  void LateUpdate() override;

  static void Reflect(auto& t) {
    t.field("playerCar", &CarCameraRig::playerCar)
        .field("distance", &CarCameraRig::distance)
        .field("height", &CarCameraRig::height)
        .field("lookAtHeight", &CarCameraRig::lookAtHeight)
        .field("rotationDamping", &CarCameraRig::rotationDamping)
        .field("heightDamping", &CarCameraRig::heightDamping)
        .field("minFollowSpeed", &CarCameraRig::minFollowSpeed)
        .field("cinematic", &CarCameraRig::cinematic)
        .field("orbitSpeed", &CarCameraRig::orbitSpeed)
        .field("orbitDistance", &CarCameraRig::orbitDistance)
        .field("orbitHeight", &CarCameraRig::orbitHeight)
        .field("towClearance", &CarCameraRig::towClearance)
        .field("towPitch", &CarCameraRig::towPitch);
  }

 private:
  void Place(bool snap, float dt);
  // The distance and height to follow from, pushed out by a towed load.
  void ClearOfLoad(Vec3 carPos, float& wantDistance, float& wantHeight) const;
  float yaw_ = 0;      // degrees, the heading the camera follows from
  float camY_ = 0;     // m, the camera's height as it follows
  float distance_ = 0;  // m, the distance it follows from
  Ref<Transform> towed_;
  Bounds towedBox_{};   // the load's meshes in its own axes
  float orbitAngle_ = 0;
  bool placed_ = false;
  Vec3 lastCarPos_;
};

}  // namespace dw
