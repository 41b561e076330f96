// The chase camera behind a driving car, and its turntable orbit.
#include <gtest/gtest.h>

#include <cmath>

#include "VehicleFixture.h"
#include "platform/vehicles/CarCameraRig.h"

namespace dw::test {
namespace {

struct RigWorld : VehicleWorld {
  explicit RigWorld(const std::string& more = "")
      : VehicleWorld(R"({ "name": "Camera", "position": [20, 5, 20], "components": [ { "type": "CarCameraRig" } ] })" + more) {
    rig = Find("Camera").GetComponent<CarCameraRig>();
  }
  Transform& cam() { return rig->transform(); }
  // Where the camera is in the car's frame.
  Vec3 CamInCar() { return car->transform().InverseTransformPoint(cam().position()); }
  // Degrees between the camera's view and the direction to the point it should look at.
  float AimError(float above) {
    Vec3 target = carPosition() + Vec3::Up() * above;
    return Vec3::Angle(cam().forward(), target - cam().position());
  }
  CarCameraRig* rig = nullptr;
};

}  // namespace

TEST(CarCameraRig, SetPlayerCarPutsTheCameraBehindItAtOnce) {
  RigWorld w;
  w.rig->SetPlayerCar(w.car->gameObject());
  w.Frame();
  const Vec3 local = w.CamInCar();
  EXPECT_NEAR(local.z, -w.rig->distance, 0.1f);
  EXPECT_NEAR(local.x, 0.0f, 0.1f);
  EXPECT_NEAR(w.cam().position().y - w.carPosition().y, w.rig->height, 0.1f);
  EXPECT_LT(w.AimError(w.rig->lookAtHeight), 0.5f);
}

TEST(CarCameraRig, FollowsTheCarRoundATurn) {
  RigWorld w;
  w.rig->SetPlayerCar(w.car->gameObject());
  w.car->steerInput = 0.6f;  // a right-hand circle at about 30 km/h
  for (int i = 0; i < 300; ++i) {
    w.car->gasInput = w.car->speed < 30 ? 1.0f : 0.0f;
    w.Frame();
  }
  const float yaw = w.car->transform().eulerAngles().y;
  ASSERT_GT(std::fabs(Mathf::DeltaAngle(0, yaw)), 30.0f) << "the car turned";
  // Behind the car at its distance, the heading it looks along lagging the car's by a damped
  // angle (about the turn rate over rotationDamping): the car's nose is right of the view.
  const Vec3 off = w.cam().position() - w.carPosition();
  EXPECT_NEAR(Vec3(off.x, 0, off.z).Magnitude(), w.rig->distance, 0.05f);
  const Vec3 nose = w.car->transform().forward();
  const float lag = Vec3::SignedAngle(Vec3(-off.x, 0, -off.z), Vec3(nose.x, 0, nose.z), Vec3::Up());
  EXPECT_GT(lag, 2.0f);
  EXPECT_LT(lag, 45.0f);
  EXPECT_LT(w.AimError(w.rig->lookAtHeight), 0.5f);
}

TEST(CarCameraRig, CinematicModeCirclesTheCarAtItsOrbitSpeed) {
  RigWorld w;
  w.rig->SetPlayerCar(w.car->gameObject());
  w.Frame();
  w.rig->SetCinematic(true);
  w.Frame();
  const float start = w.rig->orbitAngle();
  w.Simulate(5);
  EXPECT_NEAR(Mathf::DeltaAngle(start, w.rig->orbitAngle()), 5 * w.rig->orbitSpeed, 1.0f);
  Vec3 off = w.cam().position() - w.carPosition();
  EXPECT_NEAR(Vec3(off.x, 0, off.z).Magnitude(), w.rig->orbitDistance, 0.05f);
  EXPECT_NEAR(off.y, w.rig->orbitHeight, 0.05f);
  EXPECT_LT(w.AimError(w.rig->lookAtHeight), 0.5f);

  w.rig->SetCinematic(false);  // back to the chase view behind the car
  w.Frame();
  EXPECT_NEAR(w.CamInCar().z, -w.rig->distance, 0.1f);
}

TEST(CarCameraRig, WhileTowingALoadItStandsBackAndRisesClearOfItsBoxAndReturnsWhenLetGo) {
  // A load 3 m wide, 4 m tall and 10 m long, hitched 1 m behind the car: the rig's own place
  // (6.5 m back, 2.2 m up) is inside it.
  RigWorld w(R"(, { "name": "load", "position": [0, 2.02, -6], "scale": [3, 4, 10],
      "components": [ { "type": "MeshFilter", "mesh": "cube" } ] })");
  Transform& load = w.Find("load").transform();
  load.SetParent(&w.car->transform(), true);
  w.rig->SetPlayerCar(w.car->gameObject());
  w.Frame();
  auto inside = [&] { return Bounds{{}, {0.5f, 0.5f, 0.5f}}.Contains(load.InverseTransformPoint(w.cam().position())); };
  ASSERT_TRUE(inside()) << "the test's load is where the camera stands";

  w.rig->SetTowed(&load);
  w.Simulate(4);
  EXPECT_FALSE(inside());
  const Vec3 local = w.CamInCar();
  EXPECT_NEAR(local.z, -(11 + w.rig->towClearance), 0.3f) << "beyond the load's rear";
  EXPECT_GT(w.cam().position().y, 4.02f + w.rig->towClearance - 0.1f) << "over its top";
  const Vec3 view = w.carPosition() + Vec3::Up() * w.rig->lookAtHeight - w.cam().position();
  EXPECT_NEAR(Vec3::Angle(view, Vec3(view.x, 0, view.z)), w.rig->towPitch, 0.5f) << "looking down on the car";
  EXPECT_LT(w.AimError(w.rig->lookAtHeight), 0.5f);

  w.rig->SetTowed(nullptr);
  w.Simulate(4);
  EXPECT_NEAR(w.CamInCar().z, -w.rig->distance, 0.1f);
  EXPECT_NEAR(w.cam().position().y - w.carPosition().y, w.rig->height, 0.1f);
}

}  // namespace dw::test
