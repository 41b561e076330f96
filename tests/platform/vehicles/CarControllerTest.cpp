// The package's car on flat ground: pull-away and gears, top speed, brakes and reverse, the
// handbrake, the control and external-input switches, repair requests and the engine sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "VehicleFixture.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"

namespace dw::test {
namespace {

// A stand-in for the game's touch input: drives the car every fixed step, except a car whose
// inputs come from the network.
class LocalThrottle : public Behaviour {
 public:
  void FixedUpdate() override {
    auto* car = GetComponent<CarController>();
    if (car && !car->externalController) car->gasInput = 1;
  }
};

class RepairCounter : public Behaviour, public RepairListener {
 public:
  int repairs = 0;
  void OnRepair() override { ++repairs; }
};

constexpr float kGravity = 9.81f;

// Full gas until the speed reading reaches kmh; false if it does not within `seconds`.
bool DriveUpTo(VehicleWorld& w, float kmh, float seconds = 20) {
  w.car->gasInput = 1;
  w.car->brakeInput = 0;
  return w.StepUntil([&] { return w.car->speed >= kmh; }, seconds) >= 0;
}

}  // namespace

// A car left standing falls asleep, with the controls on or off (its air drag at a standstill
// and a push of nothing do not keep it awake); asleep and switched off it stays put, and a
// knock wakes it.
TEST(CarController, AStandingCarFallsAsleepAndAKnockWakesIt) {
  for (bool control : {true, false}) {
    SCOPED_TRACE(control ? "controls on" : "controls off");
    VehicleWorld t;
    t.car->canControl = control;
    Rigidbody* body = t.car->GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_GE(t.StepUntil([&] { return body->IsSleeping(); }, 6.0f), 0.0f) << "never fell asleep";
    const Vec3 at = t.carPosition();
    body->AddForce({0, 0, 0});
    t.Simulate(1.0f);
    EXPECT_TRUE(body->IsSleeping()) << "a push of nothing woke it";
    EXPECT_LT(Vec3::Distance(t.carPosition(), at), 1e-4f);
    body->AddForce({0, 0, 2000}, ForceMode::Impulse);
    t.Frame(t.world.time().fixedDeltaTime);
    EXPECT_FALSE(body->IsSleeping());
    t.Simulate(0.5f);
    EXPECT_GT(t.carPosition().z, at.z + 0.1f) << "woken, it rolls";
  }
}

TEST(CarController, PullsAwayTo60AndShiftsUpThroughTheGears) {
  VehicleWorld w;
  std::vector<int> gears{w.car->currentGear};
  w.car->gasInput = 1;
  float to60 = -1;
  const float took = w.StepUntil(
      [&] {
        if (w.car->currentGear != gears.back()) gears.push_back(w.car->currentGear);
        if (to60 < 0 && w.car->speed >= 60) to60 = static_cast<float>(w.world.time().time);
        return w.car->speed >= 120;
      },
      30);
  ASSERT_GE(took, 0) << "never reached 120 km/h; at " << w.car->speed;
  EXPECT_LT(to60 - 1.0f, 6.0f) << "0 to 60 km/h, s (the fixture settles for 1 s first)";
  // On full gas the box only goes up, one gear at a time, from first.
  ASSERT_GE(gears.size(), 4u);
  for (size_t i = 0; i < gears.size(); ++i) EXPECT_EQ(gears[i], static_cast<int>(i));
  EXPECT_GT(w.car->engineRPM, w.car->engine.idleRPM);
  EXPECT_LE(w.car->engineRPM, w.car->engine.maxRPM * 1.05f);
}

TEST(CarController, ReachesItsTopSpeedAndHoldsIt) {
  VehicleWorld w;
  w.car->maxSpeed = 90;  // a short straight is enough to find the limit
  ASSERT_TRUE(DriveUpTo(w, 88, 20)) << "at " << w.car->speed;
  float lo = 1000, hi = 0;
  for (int i = 0; i < 250; ++i) {  // five more seconds of full gas
    w.Frame();
    lo = std::min(lo, w.car->speed);
    hi = std::max(hi, w.car->speed);
  }
  EXPECT_GT(lo, 86.0f);
  EXPECT_LT(hi, 90.5f);
}

TEST(CarController, BrakesToAStopWithinTheDistanceItsGripAllows) {
  struct Case {
    float kmh;
    float slack;  // times the ideal distance on a friction coefficient of 1, v² / 2g
  };
  for (Case c : {Case{50, 1.3f}, Case{100, 1.3f}}) {
    VehicleWorld w;
    ASSERT_TRUE(DriveUpTo(w, c.kmh));
    const float v = w.car->speed / 3.6f;
    const Vec3 from = w.carPosition();
    w.car->gasInput = 0;
    w.car->brakeInput = 1;
    ASSERT_GE(w.StepUntil([&] { return w.car->speed < 0.5f; }, 15), 0) << c.kmh;
    EXPECT_LT(Vec3::Distance(from, w.carPosition()), c.slack * v * v / (2 * kGravity)) << c.kmh << " km/h";
  }
}

TEST(CarController, BrakingAtAStandstillReversesAndGasBringsItBack) {
  VehicleWorld w;
  w.car->brakeInput = 1;
  w.Simulate(3);
  EXPECT_EQ(w.car->direction, -1);
  EXPECT_LT(w.car->forwardSpeed(), -2.0f);
  EXPECT_LE(w.car->speed, w.car->maxReverseSpeed + 0.5f);
  EXPECT_LT(w.carPosition().z, -2.0f);

  // Gas while rolling backwards brakes first, then drives forward once the car stands.
  w.car->brakeInput = 0;
  w.car->gasInput = 1;
  w.Frame();
  EXPECT_EQ(w.car->direction, -1) << "still rolling backwards: the gas pedal brakes";
  ASSERT_GE(w.StepUntil([&] { return w.car->forwardSpeed() > 2.0f; }, 10), 0);
  EXPECT_EQ(w.car->direction, 1);
}

TEST(CarController, HandbrakeLocksTheRearWheelsOnly) {
  VehicleWorld w;
  ASSERT_TRUE(DriveUpTo(w, 50));
  w.car->gasInput = 0;
  w.car->handbrakeInput = 1;
  w.Simulate(0.5f);
  for (const CarWheel& wheel : w.car->wheels) {
    if (wheel.handbrake)
      EXPECT_NEAR(wheel.collider->rpm(), 0.0f, 1.0f) << wheel.collider->gameObject().name;
    else
      EXPECT_GT(wheel.collider->rpm(), 100.0f) << wheel.collider->gameObject().name << " rolls on";
  }
  EXPECT_GT(w.car->speed, 20.0f) << "sliding on the rear wheels, not stopped dead";
}

TEST(CarController, SteeringLockNarrowsWithSpeed) {
  VehicleWorld w;
  w.car->steerInput = 1;
  w.Simulate(0.5f);
  const float standing = w.car->wheels[0].collider->steerAngle;
  EXPECT_NEAR(standing, w.car->steering.maxSteerAngle, 0.5f);
  w.car->steerInput = 0;
  ASSERT_TRUE(DriveUpTo(w, 110));
  w.car->steerInput = -1;
  w.Simulate(0.3f);
  const float fast = w.car->wheels[0].collider->steerAngle;
  EXPECT_LT(fast, 0.0f) << "left is negative";
  EXPECT_LT(std::fabs(fast), 0.5f * standing);
  EXPECT_EQ(w.car->wheels[2].collider->steerAngle, 0.0f) << "rear wheels do not steer";
}

TEST(CarController, ControlOffGivesNoDriveAndTheCarRollsToAStop) {
  VehicleWorld w;
  w.car->canControl = false;
  w.car->gasInput = 1;
  w.Simulate(3);
  EXPECT_LT(w.car->speed, 0.5f) << "gas has no effect";
  EXPECT_LT(std::fabs(w.carPosition().z), 0.1f);

  w.car->canControl = true;
  ASSERT_TRUE(DriveUpTo(w, 50));
  w.car->canControl = false;  // gas still held
  float last = w.car->speed;
  bool slowing = true;
  const float took = w.StepUntil(
      [&] {
        slowing = slowing && w.car->speed <= last + 0.5f;  // the body pitches as the drive lets go
        last = w.car->speed;
        return w.car->speed < 0.5f;
      },
      90);
  EXPECT_TRUE(slowing) << "never picks up speed with control off";
  EXPECT_GE(took, 0) << "rolls to a stop; still at " << w.car->speed;
  EXPECT_GT(took, 5.0f) << "rolls, rather than braking hard";
}

TEST(CarController, ExternalInputLeavesTheCarToWhatTheNetworkWrites) {
  VehicleWorld w;
  w.car->gameObject().AddComponent<LocalThrottle>();
  w.car->externalController = true;
  w.car->gasInput = 0;  // what the network sent
  w.Simulate(2);
  EXPECT_FLOAT_EQ(w.car->gasInput, 0);
  EXPECT_LT(w.car->speed, 0.5f);

  w.car->externalController = false;  // the local input takes over
  w.Simulate(2);
  EXPECT_FLOAT_EQ(w.car->gasInput, 1);
  EXPECT_GT(w.car->speed, 10.0f);
}

TEST(CarController, RepairRequestReachesEveryListenerOnce) {
  VehicleWorld w;
  auto& onCar = w.car->gameObject().AddComponent<RepairCounter>();
  GameObject& part = w.world.CreateObject("bumper", &w.car->transform());
  auto& onPart = part.AddComponent<RepairCounter>();
  part.SetActive(false);  // a part hidden by damage is repaired too
  w.car->repairNow = true;
  w.Simulate(0.2f);
  EXPECT_EQ(onCar.repairs, 1);
  EXPECT_EQ(onPart.repairs, 1);
  EXPECT_FALSE(w.car->repairNow);

  // The pause menu asks with time stopped: no fixed step runs, the frame still repairs.
  w.world.time().timeScale = 0;
  w.car->repairNow = true;
  w.Frame();
  EXPECT_EQ(onCar.repairs, 2);
  EXPECT_FALSE(w.car->repairNow);
}

TEST(CarController, EngineSoundPitchFollowsTheRevs) {
  VehicleWorld w;
  auto& sound = w.car->gameObject().AddComponent<AudioSource>();
  w.car->engineSound = &sound;
  w.Frame();
  const float idle = sound.pitch;
  EXPECT_NEAR(idle, w.car->idlePitch, 0.05f);
  ASSERT_TRUE(DriveUpTo(w, 40));
  w.Frame();
  EXPECT_GT(sound.pitch, idle + 0.3f);
}

}  // namespace dw::test
