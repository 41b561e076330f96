// A traffic light runs green, yellow, red; only while red does its barrier stop traffic.
#include <gtest/gtest.h>

#include <string>

#include "TrafficFixture.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "traffic/trafficLightCycler.h"
#include "traffic/trafficLightScript.h"

namespace dw {
namespace {

using test::TrafficWorld;

// A light whose barrier stands across the way 40 m ahead of the fixture's car: green 4 s,
// yellow 1 s, red 4 s, and `startDelay` seconds into that cycle at the start.
std::string Light(int startDelay) {
  // The barrier's own offset of -3 cancels the light's x of 3, so its 4 m box is centred on x = 0.
  // The "./" paths name the children of this same object.
  return R"({ "name": "light", "position": [3, 0, 40], "components": [
      { "type": "trafficLightScript", "barrier": "./barrier", "redLight": "./red", "yellowLight": "./yellow",
        "greenLight": "./green", "startDelay": )" +
         std::to_string(startDelay) + R"( },
      { "type": "trafficLightCycler", "greenTime": 4, "yellowTime": 1, "redTime": 4 } ],
    "children": [ { "name": "red" }, { "name": "yellow" }, { "name": "green" },
      { "name": "barrier", "position": [-3, 1, 0], "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [4, 2, 1] } ] } ] })";
}

// The cycle lasts 10 + 2 + 10 = 22 s, and the phase comes from time plus delay, wrapped into it.
// Time 10 with delay 12 gives 22, which is 0 again and green; a delay of -2 wraps up to 20, which
// is red. A phase owns its first instant but not its last, so 10 is already yellow.
TEST(trafficLightCycler, PhasesFollowEachOtherWithTheLightsDelay) {
  trafficLightCycler c;
  c.greenTime = 10;
  c.yellowTime = 2;
  c.redTime = 10;
  struct Case {
    double time;
    int startDelay;
    trafficLightCycler::Phase phase;
  };
  const Case cases[] = {
      {0, 0, trafficLightCycler::kGreen},    {9.99, 0, trafficLightCycler::kGreen}, {10, 0, trafficLightCycler::kYellow},
      {11.99, 0, trafficLightCycler::kYellow}, {12, 0, trafficLightCycler::kRed},   {21.99, 0, trafficLightCycler::kRed},
      {22, 0, trafficLightCycler::kGreen},   {0, 12, trafficLightCycler::kRed},     {10, 12, trafficLightCycler::kGreen},
      {0, -2, trafficLightCycler::kRed},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "t " << k.time << " delay " << k.startDelay);
    EXPECT_EQ(c.PhaseAt(k.time, k.startDelay), k.phase);
  }
}

TEST(trafficLightCycler, OneLampLitAndTheBarrierAStopSignOnlyWhileRed) {
  TrafficWorld w(Light(0));
  trafficLightScript& light = *w.Find("light").GetComponent<trafficLightScript>();
  GameObject& barrier = w.Find("barrier");
  struct Case {
    float at;  // s from the start
    trafficLightCycler::Phase phase;
    const char* lit;
  };
  // The times add up to a 9 s cycle, so 9.5 s is 0.5 s into the second green. Each sample lies
  // half a second past a change, clear of the step in which the lamps switch.
  const Case cases[] = {{0.5f, trafficLightCycler::kGreen, "green"},
                        {4.5f, trafficLightCycler::kYellow, "yellow"},
                        {5.5f, trafficLightCycler::kRed, "red"},
                        {9.5f, trafficLightCycler::kGreen, "green"}};
  float now = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lit);
    // Simulate takes a duration, so the time already run is subtracted.
    w.Simulate(c.at - now);
    now = c.at;
    EXPECT_EQ(light.lightStatus, c.phase);
    for (const char* lamp : {"red", "yellow", "green"})
      EXPECT_EQ(w.Find(lamp).activeSelf(), std::string(lamp) == c.lit) << lamp;
    const bool red = c.phase == trafficLightCycler::kRed;
    // The tag and the collider have to change together: the tag makes the barrier a stop sign, and
    // the disabled collider lets the car's ray reach what stands behind it.
    EXPECT_EQ(barrier.CompareTag("stopSign"), red);
    EXPECT_EQ(barrier.GetComponent<Collider>()->enabled(), red) << "the ray passes an open barrier";
  }
}

TEST(trafficLightCycler, TrafficWaitsAtRedAndSeesPastAnOpenBarrier) {
  struct Case {
    const char* what;
    const char* beyond;  // JSON of what stands beyond the light, or ""
    bool goesOnGreen;
  };
  const Case cases[] = {
      {"an empty road beyond", "", true},
      {"a car waiting beyond: seen through the open barrier",
       R"(, { "name": "waiting", "tag": "botTrigger", "position": [0, 1, 90], "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [4, 2, 1] } ] })",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A delay of 5 skips green and yellow (4 + 1 s), leaving red until 9 - 5 = 4 s. The text in
    // beyond begins with its own comma, so it simply extends the list of objects.
    TrafficWorld w(Light(5) + c.beyond);  // red for the first 4 s
    w.car->randomTargets = true;          // straight on
    w.Simulate(3.5f);
    EXPECT_TRUE(w.car->isObstacle);
    EXPECT_LT(w.position().z, 2.0f) << "held at red";
    // This ends at 7.5 s, still within green, so a car that is held now is held by the one waiting
    // at z = 90 and not by the light.
    w.Simulate(4);  // green from 4 s to 8 s
    EXPECT_EQ(w.car->isObstacle, !c.goesOnGreen);
    EXPECT_EQ(w.position().z > 5.0f, c.goesOnGreen);
  }
}

}  // namespace
}  // namespace dw
