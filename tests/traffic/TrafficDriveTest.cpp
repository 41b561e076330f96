// The drive traffic and police share, as tables at its thresholds: gearbox, speed figure,
// steering limit and the stop-and-reverse rule.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "traffic/TrafficDrive.h"

namespace dw {
namespace {

TrafficDrive FourGears() {
  TrafficDrive d;
  d.gearRatio = {4, 2, 1.5f, 1};
  return d;
}

TEST(TrafficDrive, GearboxAtItsThresholds) {
  struct Case {
    const char* what;
    int gear;
    float wheelRpm;
    float speedFigure;
    int gearAfter;
    float torque;
  };
  const Case cases[] = {
      // 4 × 100 = 400 revolutions: under the ramp's bottom (700), the floor torque.
      {"idling in first", 0, 100, 0, 0, 250},
      // 4 × 175 = 700: the ramp starts above 700, so still the floor.
      {"at the ramp's bottom", 0, 175, 0, 0, 250},
      // 2 × 1425 = 2850 = minEngineRPM: no shift down at the threshold itself; on the ramp.
      {"at the shift-down point", 1, 1425, 0, 1, 250 + 250 * (2850 - 700) / 4300.0f},
      {"just under the shift-down point", 1, 1424, 0, 0, 0.01f},
      {"top of the ramp", 0, 1249.75f, 0, 0, 250 + 250 * (4999 - 700) / 4300.0f},
      {"over the top: shift up, neutral", 0, 1251, 0, 1, 0.01f},
      {"over the top in the top gear: no shift", 3, 5001, 0, 3, 0.01f},
      {"reversing: floor torque", 0, -500, -20, 0, 250},
      {"reversing past a figure of -40: no torque", 0, -500, -41, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrafficDrive d = FourGears();
    d.currentGear = c.gear;
    d.carSpeedKPH = c.speedFigure;
    d.ShiftGearsAt(10, c.wheelRpm, nullptr);
    EXPECT_EQ(d.currentGear, c.gearAfter);
    EXPECT_NEAR(d.engineTorque, c.torque, 0.01f);
  }
}

TEST(TrafficDrive, AShiftWaitsASecondBeforeGoingBack) {
  TrafficDrive d = FourGears();
  d.ShiftGearsAt(10, 1300, nullptr);  // 5200 in first: up to second
  ASSERT_EQ(d.currentGear, 1);
  EXPECT_FALSE(d.canShiftDown);
  d.ShiftGearsAt(10.5f, 100, nullptr);  // far under the shift-down point, too soon
  EXPECT_EQ(d.currentGear, 1);
  EXPECT_FALSE(d.isNeutral) << "neutral lasts shiftDelay";
  d.ShiftGearsAt(11.01f, 100, nullptr);  // canShiftDown returns at the end of this step
  d.ShiftGearsAt(11.03f, 100, nullptr);
  EXPECT_EQ(d.currentGear, 0);
}

TEST(TrafficDrive, SpeedFigureAndSteeringLimit) {
  struct Case {
    float figure;
    float steer;
  };
  // Wheel radius 0.5: figure = wheel rpm × 0.5 × 0.5 × 2 × 3.14 × 60 / 1000.
  const Case cases[] = {{0, 40}, {10, 40}, {-10, 40}, {60, 20}, {-60, 20}, {90, 10}, {200, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.figure);
    TrafficDrive d = FourGears();
    d.currentGear = 2;
    const float wheelRpm = c.figure / (0.5f * 0.5f * 2 * 3.14f * 60 / 1000);
    d.engineRPM = wheelRpm * 1.5f;
    d.CalculateStiffness({1, 0, -3}, 0.5f);
    EXPECT_NEAR(d.carSpeedKPH, c.figure, 1e-3f);
    EXPECT_NEAR(d.steer, c.steer, 1e-3f);
    EXPECT_FLOAT_EQ(d.sqrvelz, 9);
    EXPECT_FLOAT_EQ(d.sqrVelx, 1);
  }
}

TEST(TrafficDrive, StopAndReverseRunsDrivingStoppedReversingDriving) {
  TrafficDrive d;
  d.RelativeWaypointPosition = {3, 0, 4};  // waypoint ahead on the right
  struct Step {
    float now;
    float sqrvelz;
    bool isStop, isRear;
  };
  const Step steps[] = {
      {0.0f, 4.0f, false, false},  // moving
      {1.0f, 0.5f, true, false},   // under the threshold: stopped
      {3.0f, 0.5f, true, false},   // 2.0 s stopped is not more than stopCount
      {3.02f, 0.5f, true, true},   // now it reverses
      {3.5f, 0.5f, true, true},
      {4.04f, 0.5f, false, false},  // more than 1 s of reversing: drives on
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.now);
    d.sqrvelz = s.sqrvelz;
    d.inputTorque = 0.5f;
    d.inputSteer = 0.6f;
    d.StopAndReverse(s.now, 1);
    EXPECT_EQ(d.isStop, s.isStop);
    EXPECT_EQ(d.isRear, s.isRear);
    if (s.now == 3.02f) {
      EXPECT_FLOAT_EQ(d.inputTorque, -1);
      EXPECT_FLOAT_EQ(d.inputSteer, -0.6f);
    }
  }
}

TEST(TrafficDrive, SteeringTowardsAPointIsAlwaysFinite) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    Vec3 relative;
    float steer;
  };
  const Case cases[] = {{{0, 0, 0}, 0}, {{3, 0, 4}, 0.6f}, {{-5, 0, 0}, -1}, {{inf, 0, 1}, 0}, {{0, 0, -2}, 0}};
  for (const Case& c : cases) {
    const float s = TrafficDrive::SteerTowards(c.relative);
    EXPECT_TRUE(std::isfinite(s));
    EXPECT_NEAR(s, c.steer, 1e-5f);
  }
}

}  // namespace
}  // namespace dw
