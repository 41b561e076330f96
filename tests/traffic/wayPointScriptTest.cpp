// Waypoints: they face their way on, and the cars they seed are plain traffic of the
// catalogue's models 1..botsCount.
#include <gtest/gtest.h>

#include <set>

#include "TrafficFixture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/vehicles/AICarController.h"
#include "platform/vehicles/CarNetSync.h"
#include "play/CarControl.h"
#include "play/GetMobileInput.h"
#include "traffic/attachTriggerToCar.h"
#include "traffic/wayPointScript.h"
#include "vehicle/sirenScript.h"

namespace dw {
namespace {

using test::TestWorld;

// Waypoint a lists east before north, so facing +x shows that the first entry of nextTargets
// decides. The frame before the checks gives the components their chance to turn and to hide the
// marker.
TEST(wayPointScript, FacesItsFirstSuccessorAndHidesItsMarker) {
  TestWorld w;
  w.Load(R"({ "objects": [
    { "name": "a", "position": [0, 0, 0], "components": [ { "type": "MeshFilter", "mesh": "cube" }, { "type": "MeshRenderer" },
      { "type": "wayPointScript", "botsCount": 0, "nextTargets": ["east", "north"] } ] },
    { "name": "east", "position": [25, 0, 0], "components": [ { "type": "wayPointScript", "nextTargets": ["a"] } ] },
    { "name": "north", "position": [0, 0, 25], "components": [ { "type": "wayPointScript", "nextTargets": [] } ] } ] })");
  w.Frame();
  const struct {
    const char* name;
    Vec3 forward;
  } cases[] = {{"a", {1, 0, 0}}, {"east", {-1, 0, 0}}, {"north", {0, 0, 1}} /* a dead end stays unturned */};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // For unit vectors a distance below 1e-4 is an angle of under 0.0001 radians, so this compares
    // direction with room for float rounding.
    EXPECT_LT(Vec3::Distance(w.Find(c.name).transform().forward(), c.forward), 1e-4f);
  }
  EXPECT_FALSE(w.Find("a").GetComponent<MeshRenderer>()->enabled());
}

TEST(wayPointScript, DrawsEveryPlainModelUpToBotsCountAndNoMissionCar) {
  // The catalogue: 1 jeep, 2-6 mission cars (trucks, buses, an ambulance), 7 and 8 plain.
  struct Case {
    int botsCount;
    std::set<std::string> models;
  };
  // Zero and negative counts yield the empty string, meaning no model. A count of 4 gives the same
  // set as 1 because 2 to 4 are mission cars, and 50 runs past the catalogue's end without adding
  // a name.
  const Case cases[] = {
      {0, {""}},
      {-3, {""}},
      {1, {"carJeep1Prefab"}},
      {4, {"carJeep1Prefab"}},
      {8, {"carJeep1Prefab", "carJeep7Prefab", "carJeep8Prefab"}},
      {50, {"carJeep1Prefab", "carJeep7Prefab", "carJeep8Prefab"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.botsCount);
    TestWorld w;
    w.Load(R"({ "objects": [ { "name": "a", "components": [ { "type": "wayPointScript" } ] } ] })");
    wayPointScript& wp = *w.Find("a").GetComponent<wayPointScript>();
    wp.botsCount = c.botsCount;
    std::set<std::string> seen;
    // The set comparison works both ways: a mission car that slips in fails it, and so does a
    // plain model that never turns up. With three equally likely models, 300 draws would miss a
    // given one with chance (2/3)^300, so the loop is long enough not to fail by luck.
    for (int i = 0; i < 300; ++i) seen.insert(wp.DrawTemplate(w.world.random()));
    EXPECT_EQ(seen, c.models);
  }
}

// Spawn takes the template name directly, so model 6 can be tried although DrawTemplate does not
// offer mission cars. That checks the conversion to plain traffic on a car that starts out as
// something else.
TEST(wayPointScript, SpawnedCarIsPlainTrafficOfThePackageDriver) {
  for (const char* model : {"carJeep1Prefab", "carJeep6Prefab"}) {
    SCOPED_TRACE(model);
    TestWorld w;
    w.Load(R"({ "objects": [
      { "name": "AI_Traffic", "components": [ { "type": "AIWaypointContainer" } ], "children": [ { "name": "w0" }, { "name": "w1", "position": [0, 0, 30] } ] },
      { "name": "a", "position": [5, 0, 7], "rotation": [0, 90, 0], "components": [ { "type": "wayPointScript" } ] } ] })");
    wayPointScript& wp = *w.Find("a").GetComponent<wayPointScript>();
    GameObject* car = wp.Spawn(model);
    ASSERT_NE(car, nullptr);
    w.Frame();
    // The waypoint is at (5, 0, 7), so the car belongs at (5, 1, 7). The 0.2 leaves room for what
    // one frame of physics moves it.
    EXPECT_LT(Vec3::Distance(car->transform().position(), {5, 1, 7}), 0.2f) << "a unit above its waypoint";
    for (Collider* c : car->GetComponentsInChildren<Collider>(true)) EXPECT_NE(c->gameObject().tag, "Player");
    for (sirenScript* s : car->GetComponentsInChildren<sirenScript>(true)) EXPECT_FALSE(s->gameObject().activeSelf());
    // Player control, touch input and network sync must be off together, or they would compete
    // with AICarController for the same car.
    EXPECT_FALSE(car->GetComponent<CarControl>()->enabled());
    EXPECT_FALSE(car->GetComponent<GetMobileInput>()->enabled());
    EXPECT_FALSE(car->GetComponent<CarNetSync>()->enabled());
    AICarController* ai = car->GetComponent<AICarController>();
    ASSERT_NE(ai, nullptr);
    // Spawn receives nothing but a name, so the container has to be picked up from the scene.
    EXPECT_EQ(ai->waypointsContainer.get(), w.Find("AI_Traffic").GetComponent<AIWaypointContainer>());
    EXPECT_EQ(ai->tightRayLength, 20);
    EXPECT_EQ(ai->maximumSpeed, 30);
    attachTriggerToCar* attach = car->GetComponent<attachTriggerToCar>();
    ASSERT_NE(attach, nullptr);
    // This must be an ASSERT: the next line dereferences visibleTrigger.
    ASSERT_TRUE(attach->visibleTrigger);
    EXPECT_EQ(attach->visibleTrigger->tag, "visibleTrigger");
  }
}

TEST(wayPointScript, AMissingTemplateSkipsTheSpawnWithOneLine) {
  TestWorld w;
  w.Load(R"({ "objects": [ { "name": "a", "components": [ { "type": "wayPointScript" } ] } ] })");
  std::vector<std::string> lines;
  // The sink holds a reference to the local vector, so the old one goes back before the checks,
  // where a failed ASSERT would leave the function early. The frame runs while the sink is in
  // place, so a line logged late would also break the count of one.
  auto old = Log::SetSink([&](LogLevel, std::string_view m) { lines.emplace_back(m); });
  GameObject* car = w.Find("a").GetComponent<wayPointScript>()->Spawn("carJeep99Prefab");
  w.Frame();
  Log::SetSink(old);
  EXPECT_EQ(car, nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("carJeep99Prefab"), std::string::npos);
}

TEST(wayPointScript, AboutOneWaypointInSixSeedsACar) {
  TestWorld w;
  // The scene becomes a ring of 60 waypoints 30 m apart, with w59 leading back to w0. botsCount 1
  // leaves the jeep as the sole model to draw, so the number of cars depends on the seeding chance
  // and not on the model.
  std::string scene = R"({ "objects": [ { "name": "AI_Traffic", "components": [ { "type": "AIWaypointContainer" } ] })";
  for (int i = 0; i < 60; ++i)
    scene += R"(, { "name": "w)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i * 30) +
             R"(, 0, 0], "components": [ { "type": "wayPointScript", "botsCount": 1, "nextTargets": ["w)" +
             std::to_string((i + 1) % 60) + R"("] } ] })";
  w.Load(scene + "] }");
  w.Frame();
  int spawned = 0;
  // waypointVhicle tests false on a waypoint that seeded nothing, so the sum is the number of
  // cars.
  for (int i = 0; i < 60; ++i) spawned += w.Find("w" + std::to_string(i)).GetComponent<wayPointScript>()->waypointVhicle ? 1 : 0;
  // Binomial(60, 1/6): mean 10, and 1..25 holds for any seed but a one-in-a-million one.
  EXPECT_GE(spawned, 1);
  EXPECT_LE(spawned, 25);
}

}  // namespace
}  // namespace dw
