// Look-ahead rays (the AI's sensors, later traffic and police) pass through what only marks a
// place and stop at what a car could hit.
#include <gtest/gtest.h>

#include "PhysicsTestWorld.h"

namespace dw {
namespace {

TEST(Raycast, LookAheadRaysPassMarkersAndStopAtSolids) {
  struct Case {
    const char* what;
    const char* layer;
    bool trigger;
    bool stops;  // a look-ahead ray ends at it
  };
  const Case cases[] = {
      {"a checkpoint", "Ignore Raycast", true, false},
      {"a checkpoint left on the default layer", "Default", true, false},
      {"a visibility trigger", "VisibleTrigger", true, false},
      {"the camera's visibility trigger", "CameraTrigger", true, false},
      {"a solid left on a marker layer", "VisibleTrigger", false, false},
      {"a wall", "Default", false, true},
      {"a parked car", "Car", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::PhysicsWorld t;
    GameObject& g = c.trigger ? t.Trigger("thing", {0, 1, 10}, {4, 2, 1}) : t.StaticBox("thing", {0, 1, 10}, {4, 2, 1});
    g.SetLayer(t.physics.LayerIndex(c.layer));
    ASSERT_GE(g.layer(), 0);
    t.StaticBox("far wall", {0, 1, 30}, {4, 2, 1});
    t.Steps(1);
    auto hit = t.physics.Raycast({0, 1, 0}, Vec3::Forward(), 50, t.physics.LookAheadMask(), QueryTriggers::Ignore);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().name, c.stops ? "thing" : "far wall");
  }
}

}  // namespace
}  // namespace dw
