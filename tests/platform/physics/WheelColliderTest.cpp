#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "PhysicsTestWorld.h"

namespace dw {
namespace {

using test::Car;
using test::PhysicsWorld;

constexpr float kG = 9.81f;
constexpr float kDt = PhysicsWorld::kStep;
const char* kFlatGround = R"({"name": "ground", "position": [0, -0.5, 0],
                              "components": [{"type": "BoxCollider", "size": [2000, 1, 2000]}]})";

WheelFrictionCurve Curve(float extremum, float asymptote) {
  WheelFrictionCurve c;
  c.extremumValue = extremum;
  c.asymptoteValue = asymptote;
  return c;
}

// A car settled on flat ground, facing +z.
struct FlatTrack : PhysicsWorld {
  Car car = test::LoadCar(*this, {0, 0.45f, 0}, {}, kFlatGround);
  FlatTrack() { Simulate(1.0f); }

  float yawRate() const { return car.body->angularVelocity().y; }  // rad/s, positive turning right
  // m/s², towards the centre of the turn, from one step's change of velocity.
  float LateralAccelerationOverOneStep() {
    Vec3 before = car.velocity();
    Frame(kDt);
    Vec3 right = car.root->transform().right();
    return std::fabs(Vec3::Dot(car.velocity() - before, right)) / kDt;
  }
  // Torque that holds a forward speed, as a driver on the pedal would.
  void Cruise(float speed, float steer) {
    float torque = std::clamp((speed - car.forwardSpeed()) * 800.0f, -400.0f, 600.0f);
    car.Drive(torque, 0, steer);
  }
};

TEST(WheelCollider, CarAcceleratesToHundredKmh) {
  FlatTrack t;
  EXPECT_NEAR(t.car.root->transform().position().y, 0.37f, 0.03f) << "it sits on its springs";
  for (WheelCollider* w : t.car.wheels) EXPECT_TRUE(w->isGrounded());
  t.car.Drive(400);  // N m at each wheel: 4.6 kN, about 0.3 g
  float seconds = 0;
  while (t.car.kmh() < 100 && seconds < 20) {
    t.Frame(kDt);
    seconds += kDt;
  }
  EXPECT_GE(t.car.kmh(), 100.0f);
  EXPECT_NEAR(seconds, 27.8f / (4 * 400 / Car::kRadius / 1500.0f), 1.5f) << "torque / radius / mass, little lost";
  const Transform& tr = t.car.root->transform();
  EXPECT_LT(std::fabs(tr.position().x), 0.05f) << "straight";
  EXPECT_GT(Vec3::Dot(tr.up(), Vec3::Up()), 0.99f);
  // Rolling without slip: rim speed matches road speed.
  EXPECT_NEAR(t.car.wheels[0]->rpm() * 2 * Mathf::PI / 60 * Car::kRadius, t.car.forwardSpeed(), 0.3f);
}

TEST(WheelCollider, CarBrakesToAStop) {
  FlatTrack t;
  t.car.Drive(600);
  while (t.car.forwardSpeed() < 20) t.Frame(kDt);
  const float v = t.car.forwardSpeed();
  const Vec3 start = t.car.root->transform().position();
  t.car.Drive(0, 1500);  // locks the wheels: the tyres slide at the asymptote grip
  t.Simulate(6.0f);
  const float distance = Vec3::Distance(t.car.root->transform().position(), start);
  EXPECT_LT(t.car.speed(), 0.05f);
  // Between full grip (1 g) and sliding grip (0.5 g) all the way.
  EXPECT_GT(distance, v * v / (2 * 1.0f * kG));
  EXPECT_LT(distance, v * v / (2 * 0.5f * kG) + 1.0f);
  for (WheelCollider* w : t.car.wheels) EXPECT_NEAR(w->rpm(), 0.0f, 0.5f);
  const Vec3 stopped = t.car.root->transform().position();
  t.Simulate(2.0f);
  EXPECT_LT(Vec3::Distance(t.car.root->transform().position(), stopped), 0.01f) << "and stays stopped";
}

TEST(WheelCollider, CarTurnsACircle) {
  FlatTrack t;
  const float steer = 20;  // degrees, both front wheels
  for (int i = 0; i < 300; ++i) {
    t.Cruise(5, steer);
    t.Frame(kDt);
  }
  // Slow enough that the tyres barely slip: the radius is the wheelbase over tan(steer).
  const float radius = t.car.speed() / t.yawRate();
  EXPECT_NEAR(radius, Car::kWheelbase / std::tan(steer * Mathf::Deg2Rad), 0.7f);
  // A whole lap comes back to where it began.
  const Vec3 start = t.car.root->transform().position();
  const float lap = 2 * Mathf::PI / t.yawRate();
  float farthest = 0;
  for (float s = 0; s < lap - 0.5f * kDt; s += kDt) {
    t.Cruise(5, steer);
    t.Frame(kDt);
    farthest = std::max(farthest, Vec3::Distance(t.car.root->transform().position(), start));
  }
  EXPECT_NEAR(farthest, 2 * radius, 0.5f);
  EXPECT_LT(Vec3::Distance(t.car.root->transform().position(), start), 0.3f);
}

// The grip the game's curves give on flat ground, found by speeding up on a circle until the
// tyres let go.
TEST(WheelCollider, GripOfTheGamesCurves) {
  struct Case {
    const char* what;
    float extremum, asymptote;
    float minG, maxG;  // the highest cornering acceleration reached
  };
  const Case cases[] = {
      {"full grip", 300, 150, 0.7f, 1.05f},
      {"the floors: slides", 100, 50, 0.2f, 0.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FlatTrack t;
    t.car.SetFriction(Curve(c.extremum, c.asymptote), Curve(c.extremum, c.asymptote));
    float best = 0, slide = 0;
    std::vector<Vec3> v;
    for (int i = 0; i < 1000; ++i) {  // aim for 5 m/s up to 30 m/s over 20 s
      t.Cruise(5 + i * 0.025f, 10);
      t.Frame(kDt);
      // The path's own bending (speed times the turn of the velocity), not the yaw rate: a car
      // that spins out turns fast without its path bending.
      v.push_back(t.car.velocity());
      if (v.size() > 10) {
        const Vec3& a = v[v.size() - 11];
        const Vec3& b = v.back();
        best = std::max(best, Vec3::Angle(a, b) * Mathf::Deg2Rad / (10 * kDt) * (a + b).Magnitude() / 2 / kG);
      }
      WheelHit hit;
      if (t.car.wheels[0]->GetGroundHit(hit)) slide = std::max(slide, std::fabs(hit.sidewaysSlip));
    }
    EXPECT_GE(best, c.minG);
    EXPECT_LE(best, c.maxG);
    EXPECT_GT(slide, 1.0f) << "pushed past its grip, it slides";
    EXPECT_GT(Vec3::Dot(t.car.root->transform().up(), Vec3::Up()), 0.9f) << "on its wheels";
  }
}

// A car left standing on a 20 % slope: what holds it, and what does not.
TEST(WheelCollider, StandingCarOnSlope) {
  struct Case {
    const char* what;
    float yaw;           // degrees on the slope: 0 faces uphill, 90 across
    float brake;         // N m at each wheel
    float forward, sideways;  // extremum grip of each curve (asymptote half of it)
    bool holds;
  };
  const Case cases[] = {
      {"facing uphill, braked", 0, 1500, 2500, 2500, true},
      {"facing downhill, braked", 180, 1500, 2500, 2500, true},
      {"across the slope, not braked", 90, 0, 2500, 2500, true},
      {"facing uphill, not braked: rolls back", 0, 0, 2500, 2500, false},
      {"across, too little sideways grip: slides", 90, 0, 2500, 30, false},
      {"facing uphill, braked, too little forward grip: slides", 0, 1500, 30, 2500, false},
  };
  const float slope = -std::atan(0.2f) * Mathf::Rad2Deg;  // the ramp rises towards +z
  const Quat tilt = Quat::AngleAxis(slope, Vec3::Right());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PhysicsWorld t;
    const Vec3 normal = tilt * Vec3::Up();
    Car car = test::LoadCar(t, {}, {},
                            R"({"name": "ramp", "rotation": [)" + std::to_string(slope) +
                                R"(, 0, 0], "components": [{"type": "BoxCollider", "size": [60, 1, 60]}]})");
    car.root->transform().SetPositionAndRotation(normal * 0.95f, tilt * Quat::AngleAxis(c.yaw, Vec3::Up()));
    car.SetFriction(Curve(c.forward, c.forward / 2), Curve(c.sideways, c.sideways / 2));
    car.Drive(0, c.brake);
    t.Simulate(1.5f);
    const Vec3 settled = car.root->transform().position();
    t.Simulate(5.0f);
    const float moved = Vec3::Distance(car.root->transform().position(), settled);
    if (c.holds) {
      EXPECT_LT(moved, 0.02f);
    } else {
      EXPECT_GT(moved, 1.0f);
    }
  }
}

// A car's wheels cast their rays together; each must find what a lone ray along it finds:
// under each wheel a different kind of ground (a ball, a tilted slab, a capsule lying across,
// nothing within reach) and a slab below them all, out of every wheel's reach.
TEST(WheelCollider, EachWheelFindsTheGroundALoneRayFinds) {
  PhysicsWorld t;
  Car car = test::LoadCar(t, {0, 0.45f, 0}, {}, R"(
      {"name": "ball", "position": [-0.8, -0.3, 1.3], "components": [{"type": "SphereCollider", "radius": 0.5}]},
      {"name": "slab", "position": [0.8, -0.05, 1.3], "rotation": [0, 0, 20],
       "components": [{"type": "BoxCollider", "size": [1, 0.2, 1]}]},
      {"name": "capsule", "position": [-0.8, -0.2, -1.3],
       "components": [{"type": "CapsuleCollider", "radius": 0.2, "height": 1.5, "direction": 0}]},
      {"name": "deep", "position": [0, -1, 0], "components": [{"type": "BoxCollider", "size": [10, 1, 10]}]})");
  car.root->SetLayer(Physics::kIgnoreRaycastLayer);  // the lone rays pass through its body, as the wheels' do
  std::vector<std::optional<RaycastHit>> expected;
  for (WheelCollider* w : car.wheels) {
    const Transform& tr = w->transform();
    expected.push_back(t.physics.Raycast(tr.TransformPoint(w->center), -tr.up(), w->suspensionDistance + w->radius));
  }
  ASSERT_TRUE(expected[0] && expected[1] && expected[2]) << "the scene puts ground under three wheels";
  ASSERT_FALSE(expected[3]) << "and none within reach of the fourth";
  t.Frame(PhysicsWorld::kStep);
  const char* names[] = {"ball", "slab", "capsule"};
  for (size_t i = 0; i < car.wheels.size(); ++i) {
    SCOPED_TRACE(i);
    WheelHit hit;
    ASSERT_EQ(car.wheels[i]->GetGroundHit(hit), expected[i].has_value());
    if (!expected[i]) continue;
    EXPECT_EQ(hit.collider->gameObject().name, names[i]);
    EXPECT_LT(Vec3::Distance(hit.point, expected[i]->point), 1e-4f);
    EXPECT_LT(Vec3::Distance(hit.normal, expected[i]->normal), 1e-4f);
  }
}

// A wheel's ground hit names what it stands on now: driven off one pad onto the next, every
// wheel names the new one within a step, and none once the car is lifted off both.
TEST(WheelCollider, TheGroundHitNamesWhatTheWheelStandsOnNow) {
  PhysicsWorld t;
  Car car = test::LoadCar(t, {-3, 0.45f, 0}, {}, R"(
      {"name": "left pad", "position": [-3, -0.5, 0], "components": [{"type": "BoxCollider", "size": [5, 1, 8]}]},
      {"name": "right pad", "position": [3, -0.5, 0], "components": [{"type": "BoxCollider", "size": [5, 1, 8]}]})");
  auto standsOn = [&](const char* name) {
    for (WheelCollider* w : car.wheels) {
      WheelHit hit;
      ASSERT_TRUE(w->GetGroundHit(hit));
      EXPECT_EQ(hit.collider->gameObject().name, name);
    }
  };
  t.Simulate(0.5f);
  standsOn("left pad");
  car.root->transform().SetPosition(car.root->transform().position() + Vec3{6, 0, 0});
  t.Frame(kDt);
  standsOn("right pad");
  car.root->transform().SetPosition(car.root->transform().position() + Vec3{0, 5, 0});
  t.Frame(kDt);
  for (WheelCollider* w : car.wheels) {
    WheelHit hit;
    EXPECT_FALSE(w->GetGroundHit(hit));
  }
}

// The police car's grip model writes new curves every step; they must bite in the next one.
TEST(WheelCollider, ChangedCurvesChangeGripWithinTheNextStep) {
  FlatTrack t;
  for (int i = 0; i < 300; ++i) {  // a steady circle at 0.6 g
    t.Cruise(6.5f, 20);
    t.Frame(kDt);
  }
  const float grippy = t.LateralAccelerationOverOneStep() / kG;
  EXPECT_GT(grippy, 0.5f);
  t.car.SetFriction(Curve(300, 150), Curve(100, 50));  // the floors: 0.33 g at most
  const float floors = t.LateralAccelerationOverOneStep() / kG;
  EXPECT_LT(floors, 0.36f);
  t.car.SetFriction(Curve(300, 150), Curve(300, 150));
  t.LateralAccelerationOverOneStep();  // the car is sliding now: the slip lowers the grip a while
  for (int i = 0; i < 100; ++i) {
    t.Cruise(6.5f, 20);
    t.Frame(kDt);
  }
  EXPECT_GT(t.LateralAccelerationOverOneStep() / kG, 0.5f) << "and back";
}

}  // namespace
}  // namespace dw
