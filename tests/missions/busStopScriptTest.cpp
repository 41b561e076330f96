// Bus stops driven through a yard: a stop around z = 20 (and one around z = 60), the city
// bus from the spawn point along +z.
#include <gtest/gtest.h>

#include "MissionWorld.h"
#include "missions/busStopScript.h"
#include "play/CarControl.h"

namespace dw {
namespace {

using test::Box;

Json BusStop(const std::string& name, float z, int reward = -1) {
  Json script = {{"type", "busStopScript"}, {"peopleIn", "bus/" + name + "/in"}, {"peopleOut", "bus/" + name + "/out"}};
  if (reward >= 0) script["missionReward"] = reward;
  Json stop = Box(name, {0, 1, z}, {10, 4, 14}, {script});
  stop["children"] = Json::array({Json{{"name", "in"}}, Json{{"name", "out"}}});
  return stop;
}

struct Route : test::MissionWorld {
  explicit Route(int carIndex = 3, int money = 0)
      : MissionWorld(carIndex, "bus", Json::array({BusStop("stop1", 20), BusStop("stop2", 60, 7)}), Json::array(), 0, money) {}
  busStopScript& stop(int i = 1) { return *Find("bus/stop" + std::to_string(i)).GetComponent<busStopScript>(); }
  bool peopleIn(int i = 1) { return Find("bus/stop" + std::to_string(i) + "/in").activeSelf(); }
  bool peopleOut(int i = 1) { return Find("bus/stop" + std::to_string(i) + "/out").activeSelf(); }
  // Into stop 1 and stopped: the moment the speed reading falls below 1.
  void StopAtStop1() {
    ASSERT_TRUE(DriveTo(19, 12));
    ASSERT_TRUE(StopBelow(busStopScript::kStoppedBelow));
  }
};

TEST(busStopScript, StartsArmedWithThePassengersWaitingAndNoMissionInProgress) {
  Route r;
  EXPECT_TRUE(r.stop().isActive);
  EXPECT_FALSE(r.stop().IsBusInTrigger);
  EXPECT_EQ(r.stop().missionReward, 2) << "the default fare";
  EXPECT_TRUE(r.peopleIn());
  EXPECT_FALSE(r.peopleOut());
  EXPECT_FALSE(r.script->isInProgress);
  EXPECT_FALSE(r.Find("Camera/compas").activeSelf());
}

TEST(busStopScript, AStoppedBusIsPaidOneSecondLaterAndTheStopReArms10_5sAfterItLeaves) {
  Route r(3, 10);
  r.StopAtStop1();
  // The routine starts in the next fixed step; the fare comes one second of game time later.
  r.Frame();
  EXPECT_TRUE(r.peopleOut());
  EXPECT_TRUE(r.peopleIn());
  EXPECT_EQ(r.storedMoney(), 10);
  const float paidAfter = r.StepUntil([&] { return r.storedMoney() != 10; }, 3);
  EXPECT_NEAR(paidAfter, busStopScript::kServeTime, 0.05f);
  EXPECT_EQ(r.storedMoney(), 12);
  EXPECT_EQ(r.hudMoney(), 12);
  EXPECT_FALSE(r.peopleIn());
  EXPECT_FALSE(r.stop().isActive);
  // Waiting on: resting, no more fares.
  r.Simulate(15);
  EXPECT_EQ(r.storedMoney(), 12);
  EXPECT_FALSE(r.stop().isActive);
  // Off it goes; the stop re-arms 10.5 s after the bus has left its area.
  r.Drive(20);
  ASSERT_GE(r.StepUntil([&] { return r.position().z > 35; }, 20), 0);
  r.Stop();
  ASSERT_GE(r.StepUntil([&] { return r.stop().isActive; }, 15), 0);
  EXPECT_TRUE(r.peopleIn());
  EXPECT_FALSE(r.peopleOut());
}

TEST(busStopScript, TheReArmComes10_5sAfterTheExit) {
  Route r;
  r.StopAtStop1();
  r.Simulate(2);
  ASSERT_FALSE(r.stop().isActive);
  // Lifted out of the area in one step: the exit comes at a known moment.
  r.PlaceAt(40);
  const float rearmed = r.StepUntil([&] { return r.stop().isActive; }, 15);
  EXPECT_NEAR(rearmed, busStopScript::kRearmTime, 0.05f);
}

TEST(busStopScript, ABusCreepingThroughAtOneOrMoreIsNotServedNorLaterSomewhereElse) {
  Route r;
  bool everBelow = false;
  r.Drive(4);
  r.StepUntil(
      [&] {
        if (r.position().z > 5 && r.position().z < 35) everBelow |= r.controller().speed < 1;
        return r.position().z > 40;
      },
      60);
  ASSERT_FALSE(everBelow) << "the cruise kept the reading at 1 or more";
  EXPECT_EQ(r.storedMoney(), 0);
  EXPECT_FALSE(r.stop().IsBusInTrigger) << "cleared by the exit";
  // Stopping past the stop pays nothing.
  r.StopBelow(0.2f);
  r.Simulate(3);
  EXPECT_EQ(r.storedMoney(), 0);
  EXPECT_TRUE(r.stop().isActive);
}

TEST(busStopScript, ABusLeavingDuringTheWaitIsPaidAndTheStopStillReArms) {
  Route r;
  r.StopAtStop1();
  r.Frame();  // serving
  r.PlaceAt(40);
  ASSERT_TRUE(r.stop().isActive) << "left while the stop was still armed";
  ASSERT_GE(r.StepUntil([&] { return r.storedMoney() == 2; }, 2), 0) << "paid although gone";
  EXPECT_FALSE(r.stop().isActive);
  const float rearmed = r.StepUntil([&] { return r.stop().isActive; }, 15);
  EXPECT_GE(rearmed, 0) << "not resting for ever";
  EXPECT_NEAR(rearmed, busStopScript::kRearmTime, 0.1f) << "timed from the end of the wait";
}

TEST(busStopScript, OneReArmTimerPerStopAndNoSecondFareWhileServing) {
  Route r;
  r.StopAtStop1();
  r.Frame();
  // Out and back in while the passengers board: no second routine.
  r.PlaceAt(40);
  r.PlaceAt(20);
  r.Simulate(3);
  EXPECT_EQ(r.storedMoney(), 2);
  // Out, back in, out again while resting: re-armed 10.5 s after the last exit, not the first.
  r.PlaceAt(40);
  r.Simulate(5);
  r.PlaceAt(20);
  r.Simulate(1);
  r.PlaceAt(40);
  const float rearmed = r.StepUntil([&] { return r.stop().isActive; }, 15);
  EXPECT_NEAR(rearmed, busStopScript::kRearmTime, 0.05f);
}

TEST(busStopScript, ABusWaitingWhenTheStopReArmsIsNotServedAgainUntilItReEnters) {
  Route r;
  r.StopAtStop1();
  r.Simulate(2);
  // Leave, come back and wait inside until the stop re-arms.
  r.PlaceAt(40);
  r.PlaceAt(20);
  r.Simulate(12);
  ASSERT_TRUE(r.stop().isActive);
  EXPECT_EQ(r.storedMoney(), 2);
  // Out and in again: served.
  r.PlaceAt(40);
  r.PlaceAt(20);
  r.Simulate(2);
  EXPECT_EQ(r.storedMoney(), 4) << "every re-arm pays again";
}

TEST(busStopScript, EveryStopPaysItsOwnFare) {
  Route r;
  r.StopAtStop1();
  r.Simulate(2);
  ASSERT_TRUE(r.DriveTo(59, 12));
  ASSERT_TRUE(r.StopBelow(busStopScript::kStoppedBelow));
  r.Simulate(2);
  EXPECT_EQ(r.storedMoney(), 2 + 7);
  EXPECT_FALSE(r.stop(2).isActive);
}

TEST(busStopScript, OnlyTheBusThePlayerDrivesCounts) {
  struct Case {
    const char* what;
    int carIndex;
    bool human;
    int paid;
  } cases[] = {
      {"the player's city bus", 3, true, 2},
      {"the player's coach", 4, true, 2},
      {"a bus nobody drives", 3, false, 0},
      {"the ambulance: not named bus", 5, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Route r(c.carIndex);
    r.car->GetComponent<CarControl>()->human = c.human;
    r.StopAtStop1();
    r.Simulate(2);
    EXPECT_EQ(r.storedMoney(), c.paid);
  }
}

}  // namespace
}  // namespace dw
