// Physics-free traffic: it slides along, turning a little towards its waypoint each step, and
// rights itself when tipped over.
#include <gtest/gtest.h>

#include <algorithm>

#include "TrafficFixture.h"
#include "traffic/CityRun.h"
#include "platform/core/GameObject.h"
#include "traffic/botWOPhysScript.h"

namespace dw {
namespace {

// Each of the two frames moves the car 0.1 m. A roll about z leaves its forward axis on +z, so the
// distance shows in z alone even with the car on its side. The second check pins that no righting
// happens while there is no waypoint.
TEST(botWOPhysScript, WithoutAWaypointItOnlyMovesForward) {
  test::TestWorld w;
  w.Load(R"({ "objects": [ { "name": "car", "rotation": [0, 0, 90], "components": [ { "type": "botWOPhysScript" } ] } ] })");
  w.Frame();
  w.Frame();
  EXPECT_NEAR(w.Find("car").transform().position().z, 0.2f, 1e-4f);
  EXPECT_NEAR(w.Find("car").transform().eulerAngles().z, 90, 1e-3f) << "left lying on its side";
}

TEST(botWOPhysScript, TurnsTowardsItsWaypointAndRightsItselfWhenTipped) {
  struct Case {
    const char* what;
    Vec3 start;  // Euler degrees
    float heading;  // after one step
    // A step covers 5 % of the 90 degrees to the waypoint, which is 4.5. Tipped over, the car gets
    // a tenth of that, 0.45, but its roll goes to 0 in the same step.
    float roll;
  };
  // Waypoint due east (heading 90) of a car heading north (0).
  const Case cases[] = {{"upright: 5 % of the way", {0, 0, 0}, 4.5f, 0},
                        {"on its side: upright, 10 % of the 5 % step", {0, 0, 90}, 0.1f * 4.5f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestWorld w;
    // The waypoint is 1000 m off, so the 0.1 m driven in the step barely changes its bearing and
    // 90 degrees holds within the tolerance.
    w.Load(R"({ "objects": [ { "name": "east", "position": [1000, 0, 0] },
      { "name": "car", "components": [ { "type": "botWOPhysScript", "currentWaypointObject": "east" } ] } ] })");
    w.Find("car").transform().SetEulerAngles(c.start);
    w.Frame();
    const Vec3 e = w.Find("car").transform().eulerAngles();
    EXPECT_NEAR(e.y, c.heading, 0.02f);
    // Compared as an angle difference, since a roll just under 360 is as upright as one just over
    // 0.
    EXPECT_NEAR(Mathf::DeltaAngle(e.z, c.roll), 0, 1e-2f);
  }
}

TEST(botWOPhysScript, TakesItsWaypointsFromTheCheckpointsItMeets) {
  test::TestWorld w;
  // The trigger of "first" spans z = 0 to 2 and so overlaps the car's box from the start. The car
  // must take that checkpoint's successor, "east", as its target, not the checkpoint itself.
  w.Load(R"({ "objects": [ )" + test::Waypoint("first", {0, 0, 1}, "\"east\"") + ", " +
         test::Waypoint("east", {100, 0, 1}, "\"first\"") + R"(,
    { "name": "car", "components": [ { "type": "Rigidbody", "isKinematic": true },
      { "type": "BoxCollider", "size": [1.8, 1, 4] }, { "type": "botWOPhysScript" } ] } ] })");
  auto& bot = *w.Find("car").GetComponent<botWOPhysScript>();
  ASSERT_GE(w.StepUntil([&] { return !bot.firstRotation; }, 1), 0);
  EXPECT_EQ(bot.currentWaypointObject, w.world.Find("east"));
  // An ordinary 5 % step would leave forward.x near 0.08, so only a full turn on the first
  // checkpoint passes.
  EXPECT_GT(w.Find("car").transform().forward().x, 0.99f) << "turned at once to face it";
}

}  // namespace
}  // namespace dw

namespace dw {
namespace {

// A physics-free car with a kinematic body drives into a parked car: it shoves it along ahead
// of itself instead of sinking into it.
TEST(botWOPhysScript, ShovesACarItDrivesIntoInsteadOfSinkingIntoIt) {
  test::TestWorld w;
  // The bodies are 4.2 m long and 8 m apart, leaving a gap of 3.8 m, closed in about 38 steps at
  // 0.1 m each. "far" lies straight ahead and keeps the car on the z axis.
  w.Load(R"({ "objects": [ { "name": "ground", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "size": [40, 1, 200] } ] },
    { "name": "far", "position": [0, 0, 1000] },
    { "name": "parked", "position": [0, 0, 8], "components": [ { "type": "Rigidbody", "mass": 1200 },
      { "type": "BoxCollider", "center": [0, 0.75, 0], "size": [1.8, 1.5, 4.2] } ] },
    { "name": "car", "components": [ { "type": "Rigidbody", "isKinematic": true },
      { "type": "BoxCollider", "center": [0, 0.75, 0], "size": [1.8, 1.5, 4.2] },
      { "type": "botWOPhysScript", "currentWaypointObject": "far" } ] } ] })");
  const Transform& car = w.Find("car").transform();
  const Transform& parked = w.Find("parked").transform();
  // One set of world axes serves both boxes, which holds as long as the push stays straight and
  // neither car turns.
  const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const Vec3 half{0.9f, 0.75f, 2.1f};
  float worst = 0;
  for (int step = 0; step < 150; ++step) {
    w.Frame();
    // Measured after every step, because the final positions alone would not show a car that sank
    // in and came out again.
    worst = std::max(worst, test::BoxOverlap(car.position() + Vec3{0, 0.75f, 0}, axes, half,
                                             parked.position() + Vec3{0, 0.75f, 0}, axes, half));
  }
  EXPECT_GT(parked.position().z, 12.0f) << "pushed along";
  EXPECT_LT(worst, 0.05f);
}

}  // namespace
}  // namespace dw
