// Joints from scene data holding real bodies: a trailer on its own wheels behind a car that
// drives and turns, and a hinge that stops at its limits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "PhysicsTestWorld.h"
#include "platform/physics/Joint.h"

namespace dw {
namespace {

using test::PhysicsWorld;

const char* kFlatGround = R"({"name": "ground", "position": [0, -0.5, 0],
                              "components": [{"type": "BoxCollider", "size": [2000, 1, 2000]}]})";

// An 800 kg box trailer, 4 m long, on two wheels at its rear, its drawbar's end at the car's
// tail: the ball joint sits 2.6 m behind the car's centre.
std::string Trailer(const std::string& joint) {
  const std::string wheel = R"("components": [{"type": "WheelCollider", "radius": 0.35, "suspensionDistance": 0.2,
      "mass": 20, "suspensionSpring": {"spring": 30000, "damper": 3000, "targetPosition": 0.5}}])";
  return R"({"name": "trailer", "position": [0, 0.45, -5.6], "components": [
      {"type": "Rigidbody", "mass": 800},
      {"type": "BoxCollider", "center": [0, 0.4, 0], "size": [1.6, 0.6, 4]}, )" +
         joint + R"(],
    "children": [{"name": "wheelL", "position": [-0.8, 0, -1], )" + wheel + R"(},
                 {"name": "wheelR", "position": [0.8, 0, -1], )" + wheel + "}]}";
}

struct Rig : PhysicsWorld {
  test::Car car;
  GameObject* trailer = nullptr;
  explicit Rig(const std::string& joint) {
    car = test::LoadCar(*this, {0, 0.45f, 0}, {}, std::string(kFlatGround) + "," + Trailer(joint));
    trailer = &Find("trailer");
  }
  // The hitch on the trailer and on the car, in world space: where each thinks the ball is.
  float HitchGap() const {
    Vec3 onTrailer = trailer->transform().TransformPoint({0, 0.4f, 3.0f});
    Vec3 onCar = car.root->transform().TransformPoint({0, 0.4f, -2.6f});
    return (onTrailer - onCar).Magnitude();
  }
};

TEST(Joint, BallJointTowsATrailerThroughATurn) {
  Rig rig(R"({"type": "BallJoint", "connectedBody": "car", "anchor": [0, 0.4, 3.0], "axis": [0, 0, 1],
              "swingLimit": 70, "twistLimit": 20})");
  auto* joint = rig.trailer->GetComponent<BallJoint>();
  ASSERT_NE(joint, nullptr);
  rig.Simulate(1.0f);
  EXPECT_TRUE(joint->holding());
  const float startZ = rig.trailer->transform().position().z;
  float worstGap = 0;
  auto drive = [&](float seconds, float motor, float steer) {
    for (int i = 0; i < static_cast<int>(seconds / PhysicsWorld::kStep); ++i) {
      rig.car.Drive(motor, 0, steer);
      rig.Steps(1);
      worstGap = std::max(worstGap, rig.HitchGap());
    }
  };
  drive(4.0f, 600, 0);
  const float straightSpeed = rig.trailer->GetComponent<Rigidbody>()->velocity().Magnitude();
  EXPECT_GT(rig.trailer->transform().position().z - startZ, 10.0f) << "pulled along";
  EXPECT_NEAR(straightSpeed, rig.car.speed(), 0.5f);
  drive(3.0f, 300, 20);
  // It follows the car round: its heading turned the same way as the car's.
  const Vec3 carFwd = rig.car.root->transform().forward(), trailerFwd = rig.trailer->transform().forward();
  EXPECT_GT(carFwd.x, 0.3f);
  EXPECT_GT(trailerFwd.x, 0.1f);
  EXPECT_GT(Vec3::Dot(carFwd, trailerFwd), std::cos(70 * Mathf::Deg2Rad) - 0.05f) << "within the swing limit";
  EXPECT_LT(worstGap, 0.05f) << "the hitch stays together";
  EXPECT_GT(Vec3::Dot(rig.trailer->transform().up(), Vec3::Up()), 0.95f) << "still on its wheels";
}

TEST(Joint, SwitchedOffLetsGoAndOnHoldsTheBodiesWhereTheyAre) {
  Rig rig(R"({"type": "BallJoint", "connectedBody": "car", "anchor": [0, 0.4, 3.0]})");
  auto* joint = rig.trailer->GetComponent<BallJoint>();
  rig.Simulate(0.5f);
  joint->SetEnabled(false);
  EXPECT_FALSE(joint->holding());
  for (int i = 0; i < 100; ++i) {
    rig.car.Drive(600);
    rig.Steps(1);
  }
  EXPECT_GT(rig.HitchGap(), 2.0f) << "the car drove away alone";
  rig.car.Drive(0, 3000);
  rig.Simulate(2.0f);
  EXPECT_LT(rig.car.speed(), 0.1f);
  // Back on, it couples them as they now stand: the trailer follows at the new distance.
  joint->SetEnabled(true);
  const float gap = rig.HitchGap();
  for (int i = 0; i < 100; ++i) {
    rig.car.Drive(600);
    rig.Steps(1);
  }
  EXPECT_TRUE(joint->holding());
  EXPECT_GT(rig.car.speed(), 3.0f);
  EXPECT_NEAR(rig.HitchGap(), gap, 0.1f);
}

// A door hinged at its edge to the world, pushed: it turns about its hinge and stops at the
// limit, and the hinge itself stays put.
TEST(Joint, HingeTurnsAboutItsAxisAndStopsAtItsLimits) {
  for (const bool limits : {true, false}) {
    SCOPED_TRACE(limits ? "limited" : "free");
    PhysicsWorld t;
    t.Load(std::string(R"({"objects": [{"name": "door", "position": [0, 2, 0], "components": [
        {"type": "Rigidbody", "mass": 20, "useGravity": false, "angularDrag": 0},
        {"type": "BoxCollider", "size": [1, 2, 0.1]},
        {"type": "HingeJoint", "anchor": [-0.5, 0, 0], "axis": [0, 1, 0], "useLimits": )") +
           (limits ? "true" : "false") + R"(, "lowerLimit": -45, "upperLimit": 45}]}]})");
    GameObject& door = t.Find("door");
    auto* rb = door.GetComponent<Rigidbody>();
    // rad/s about its centre; held at its edge it turns at a quarter of that, about 86 degrees
    // a second (the centre's inertia over the edge's: (1/12) / (1/12 + 1/4)).
    rb->SetAngularVelocity({0, 6, 0});
    float widest = 0;  // degrees
    for (int i = 0; i < 50; ++i) {
      t.Steps(1);
      const Vec3 r = door.transform().right();
      widest = std::max(widest, std::fabs(std::atan2(r.z, r.x)) * Mathf::Rad2Deg);
    }
    const Vec3 hinge = door.transform().TransformPoint({-0.5f, 0, 0});
    EXPECT_LT((hinge - Vec3{-0.5f, 2, 0}).Magnitude(), 0.02f);
    if (limits) {
      EXPECT_NEAR(widest, 45, 3) << "up to the limit and no further";
    } else {
      EXPECT_GT(widest, 70);
    }
    EXPECT_LT(std::fabs(door.transform().up().y - 1), 0.01f) << "about its axis only";
  }
}

}  // namespace
}  // namespace dw
