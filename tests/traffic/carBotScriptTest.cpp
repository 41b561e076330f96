// The traffic driver on a flat fixture: it drives its road graph, stops for what blocks it,
// backs out when stuck, and its drive never hands the wheels a non-finite value.
#include <gtest/gtest.h>

#include <cmath>

#include "TrafficFixture.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "traffic/wayPointScript.h"

namespace dw {
namespace {

using test::TrafficWorld;
using test::Waypoint;

TEST(carBotScript, RandomRouteFollowsTheGraphFromTheFirstCheckpoint) {
  // A square loop of side 60 m, driven anticlockwise seen from above; the car starts short of
  // the first corner's checkpoint, on no waypoint at all.
  TrafficWorld w(Waypoint("a", {0, 0, 20}, "\"b\"") + ", " + Waypoint("b", {0, 0, 80}, "\"c\"") + ", " +
                 Waypoint("c", {-60, 0, 80}, "\"d\"") + ", " + Waypoint("d", {-60, 0, 20}, "\"a\""));
  w.car->randomTargets = true;
  w.Simulate(0.5f);
  // Before the first checkpoint: straight on, half throttle.
  EXPECT_EQ(w.car->currentWaypointObject, nullptr);
  EXPECT_FLOAT_EQ(w.car->inputSteer, 0);
  EXPECT_FLOAT_EQ(w.car->inputTorque, 0.5f);

  ASSERT_GE(w.StepUntil([&] { return w.car->currentWaypointObject == w.world.Find("b"); }, 20), 0);
  EXPECT_FALSE(w.car->firstRotation);
  // Round the loop: each checkpoint hands on its one successor.
  for (const char* next : {"c", "d", "a"}) {
    SCOPED_TRACE(next);
    EXPECT_GE(w.StepUntil([&] { return w.car->currentWaypointObject == w.world.Find(next); }, 40), 0);
  }
}

TEST(carBotScript, AJunctionHandsOnOneOfItsSuccessors) {
  TrafficWorld w(Waypoint("a", {0, 0, 10}, "\"j\"") + ", " + Waypoint("j", {0, 0, 50}, "\"straight\", \"left\"") +
                 ", " + Waypoint("straight", {0, 0, 100}, "") + ", " + Waypoint("left", {-40, 0, 60}, ""));
  w.car->randomTargets = true;
  ASSERT_GE(w.StepUntil([&] { return w.car->currentWaypointObject == w.world.Find("j"); }, 20), 0);
  ASSERT_GE(w.StepUntil([&] { return w.car->currentWaypointObject != w.world.Find("j"); }, 30), 0);
  GameObject* next = w.car->currentWaypointObject.get();
  EXPECT_TRUE(next == w.world.Find("straight") || next == w.world.Find("left"));
}

TEST(carBotScript, ListModeWrapsToTheFirstWaypointAndCountsTheLap) {
  TrafficWorld w(Waypoint("p1", {0, 0, 30}, "") + ", " + Waypoint("p2", {-30, 0, 60}, "") + ", " +
                 Waypoint("p3", {-60, 0, 30}, ""));
  for (const char* n : {"p1", "p2", "p3"}) w.car->target.push_back(w.world.Find(n));
  ASSERT_GE(w.StepUntil([&] { return w.car->lap == 1; }, 60), 0);
  EXPECT_EQ(w.car->currentWaypoint, 0);
}

TEST(carBotScript, StopsForWhatBlocksTheWayAheadAndDrivesOnWhenItIsGone) {
  struct Case {
    const char* what;
    const char* object;  // JSON of the thing 40 m ahead
    bool stops;
  };
  const Case cases[] = {
      {"a stop sign", R"({ "name": "it", "tag": "stopSign", "position": [0, 1, 40], "components": [ { "type": "BoxCollider", "size": [4, 2, 1] } ] })", true},
      {"the rear trigger of a car in front", R"({ "name": "it", "tag": "botTrigger", "position": [0, 1, 40], "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [4, 2, 1] } ] })", true},
      {"the player", R"({ "name": "it", "tag": "Player", "position": [0, 1, 40], "components": [ { "type": "BoxCollider", "size": [4, 2, 1] } ] })", true},
      // A checkpoint and a visibility trigger in front of a stop sign: the ray sees through them.
      {"a stop sign behind markers",
       R"({ "name": "it", "tag": "stopSign", "position": [0, 1, 40], "components": [ { "type": "BoxCollider", "size": [4, 2, 1] } ] },
          { "name": "cp", "tag": "checkpoint", "layer": "Ignore Raycast", "position": [0, 1, 20], "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [8, 3, 1] } ] },
          { "name": "vis", "tag": "visibleTrigger", "layer": "VisibleTrigger", "position": [0, 1, 30], "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [8, 3, 1] } ] })",
       true},
      {"an untagged wall far off", R"({ "name": "it", "position": [0, 1, 150], "components": [ { "type": "BoxCollider", "size": [4, 2, 1] } ] })", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrafficWorld w(c.object);
    w.car->randomTargets = true;  // straight on at half throttle
    w.Simulate(4);
    EXPECT_EQ(w.car->isObstacle, c.stops);
    if (c.stops) {
      EXPECT_LT(w.position().z, 2.0f) << "held where it stood";
      w.Find("it").SetActive(false);
      w.Simulate(4);
      EXPECT_FALSE(w.car->isObstacle) << "open road clears the flag";
      EXPECT_GT(w.position().z, 5.0f) << "drove on";
    } else {
      EXPECT_GT(w.position().z, 5.0f);
    }
  }
}

TEST(carBotScript, ARayIntoOpenSkyClearsTheObstacleFlag) {
  // Nothing at all ahead of the level car: the ray misses; a car that once saw a stop sign
  // must not stay braked for ever.
  TrafficWorld w;
  w.Frame();
  w.car->isObstacle = true;
  w.car->CheckWay();
  EXPECT_FALSE(w.car->isObstacle);
}

TEST(carBotScript, BacksOutWhenStuckAgainstAWall) {
  // A wall the ray does not stop for (untagged) across the way to a waypoint behind it.
  TrafficWorld w(R"({ "name": "wall", "position": [0, 1, 8], "components": [ { "type": "BoxCollider", "size": [10, 2, 1] } ] }, )" +
                 Waypoint("p", {6, 0, 40}, ""));
  w.car->target.push_back(w.world.Find("p"));
  ASSERT_GE(w.StepUntil([&] { return w.car->isRear; }, 15), 0);
  EXPECT_FLOAT_EQ(w.car->inputTorque, -1);
  EXPECT_LT(w.car->inputSteer, 0) << "steers away from the waypoint's side (right)";
  const float z = w.position().z;
  w.Simulate(0.9f);
  EXPECT_LT(w.position().z, z - 0.1f) << "backs off";
  ASSERT_GE(w.StepUntil([&] { return !w.car->isRear; }, 1), 0);
  EXPECT_FALSE(w.car->isStop);
}

TEST(carBotScript, ADeadCarGetsNoDriveAndFullBrake) {
  TrafficWorld w;
  w.car->randomTargets = true;
  w.Simulate(1);
  w.car->hitPoints = -5;
  w.car->ifAlife();
  EXPECT_FALSE(w.car->isAlife);
  EXPECT_EQ(w.car->hitPoints, -1);
  w.Simulate(0.1f);
  for (const auto& wheel : w.car->wColAll) {
    EXPECT_EQ(wheel->motorTorque, 0);
    EXPECT_EQ(wheel->brakeTorque, w.car->maxBrake);
  }
}

TEST(carBotScript, AWaypointUnderTheCarGivesFiniteInputs) {
  // The car stands on its list waypoint: |R| = 0, no direction to steer to.
  TrafficWorld w(Waypoint("here", {0, 0, 0}, ""));
  w.car->target.push_back(w.world.Find("here"));
  w.Simulate(0.2f);
  EXPECT_TRUE(std::isfinite(w.car->inputSteer));
  for (const auto& wheel : w.car->wColAll) {
    EXPECT_TRUE(std::isfinite(wheel->steerAngle));
    EXPECT_TRUE(std::isfinite(wheel->motorTorque));
    EXPECT_TRUE(std::isfinite(wheel->brakeTorque));
  }
}

TEST(carBotScript, TheVisibilityTriggerRidesWithTheCar) {
  TrafficWorld w(R"({ "name": "vis", "tag": "visibleTrigger", "layer": "VisibleTrigger", "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [3, 2, 6] } ] })");
  w.car->visibleTrigger = w.world.Find("vis");
  w.car->randomTargets = true;
  w.Simulate(2);
  // Placed at the car's pose before the step's physics moved the car on by one step's travel.
  EXPECT_LT(Vec3::Distance(w.Find("vis").transform().position(), w.position()), 0.1f);
  EXPECT_GT(w.Find("vis").transform().position().z, 1.0f);
  EXPECT_GT(w.position().z, 1.0f);
}

}  // namespace
}  // namespace dw
