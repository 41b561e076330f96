// Pedestrians on their own waypoints, through the real templates: each waypoint puts one
// pedestrian of a drawn model in the world, who walks, stands three seconds at each waypoint
// and walks on.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "TestWorld.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/data/DataFiles.h"
#include "platform/render/MeshRenderer.h"
#include "traffic/pedestrianScript.h"
#include "traffic/pedestrianWaypointScript.h"

namespace dw {
namespace {

std::string Vec(Vec3 p) { return "[" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + "]"; }

// Names in next must come already quoted and separated by commas, as they go into the JSON list
// unchanged; an empty string gives a waypoint without successors.
std::string Waypoint(const std::string& name, Vec3 p, const std::string& next, int types = 1) {
  return R"({ "name": ")" + name + R"(", "position": )" + Vec(p) + R"(, "components": [
      { "type": "MeshFilter", "mesh": "cube" }, { "type": "MeshRenderer" },
      { "type": "pedestrianWaypointScript", "pedestrianTypesCount": )" + std::to_string(types) +
         R"(, "nextWaypoint": [)" + next + "] } ] }";
}

// The tests take entry 0 as the pedestrian of the first waypoint in the scene, so they depend on
// the order of this list.
std::vector<pedestrianScript*> Pedestrians(World& world) { return world.FindObjectsOfType<pedestrianScript>(); }

bool Playing(const pedestrianScript& p, const char* state) { return p.GetComponent<Animator>()->IsInState(state); }

TEST(pedestrianWaypointScript, DrawsEveryModelFromOneToTheCount) {
  struct Case {
    int count;
    std::set<int> models;
  };
  // A count of 0 still draws model 1, so a waypoint without a usable count names a model all the
  // same.
  const Case cases[] = {{1, {1}}, {3, {1, 2, 3}}, {0, {1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    test::TestWorld w;
    w.Load("{ \"objects\": [" + Waypoint("a", {}, "", c.count) + "] }");
    const auto& wp = *w.Find("a").GetComponent<pedestrianWaypointScript>();
    // A generator of its own with a fixed seed makes the 300 draws the same on each run, so a
    // model missing from the set is no matter of luck.
    Random random(7);
    std::set<int> seen;
    for (int k = 0; k < 300; ++k) seen.insert(wp.DrawModel(random));
    EXPECT_EQ(seen, c.models);
  }
}

TEST(pedestrianWaypointScript, PutsOnePedestrianHereHeadingForTheFirstSuccessor) {
  test::TestWorld w;
  w.Load(R"({ "objects": [ )" + Waypoint("a", {3, 0, 4}, R"("b", "c")", 5) + ", " +
         Waypoint("b", {3, 0, 40}, R"("a")") + ", " + Waypoint("c", {40, 0, 4}, R"("a")") + "] }");
  w.Frame();
  EXPECT_FALSE(w.Find("a").GetComponent<MeshRenderer>()->enabled()) << "the marker is for editing only";
  std::vector<pedestrianScript*> people = Pedestrians(w.world);
  ASSERT_EQ(people.size(), 3u) << "one per waypoint";
  // Waypoint a lists b and c, yet the target has to be b, the first of them. The 0.05 m allowed
  // below leaves room for the 0.02 m step the pedestrian may already have taken.
  pedestrianScript& p = *people[0];
  EXPECT_EQ(p.target, w.world.Find("b"));
  EXPECT_LT(Vec3::Distance(p.transform().position(), {3, 0, 4}), 0.05f) << "made here";
  EXPECT_TRUE(Playing(p, "walk"));
  const std::string& model = p.gameObject().name;
  // Searching backwards from position 0 can only match at the very start, so this tests the
  // prefix. With the ending checked too, only the part between, where the model number stands, is
  // left open.
  EXPECT_EQ(model.rfind("pedestrian", 0), 0u);
  EXPECT_EQ(model.substr(model.size() - 6), "Prefab");
}

TEST(pedestrianWaypointScript, EveryPedestrianTemplateCanWalkAndStand) {
  test::TestWorld w;
  DataFiles& files = w.world.service<DataFiles>();
  int models = 0;
  // Counting stops at the first number without a template, so the templates must be numbered from
  // 1 without gaps for all of them to be tested.
  for (int n = 1; files.TemplateExists("pedestrian" + std::to_string(n) + "Prefab"); ++n) {
    const std::string name = "pedestrian" + std::to_string(n) + "Prefab";
    SCOPED_TRACE(name);
    GameObject& g = w.scenes.InstantiateOrThrow(name, {}, Quat::Identity());
    ASSERT_NE(g.GetComponent<pedestrianScript>(), nullptr);
    Animator* a = g.GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    for (const char* state : {"walk", "idle1"}) {
      a->Play(state);
      EXPECT_TRUE(a->IsInState(state)) << state;
    }
    ++models;
  }
  EXPECT_GE(models, 3) << "a street of identical people";
}

TEST(pedestrianScript, WalksToTheNextWaypointStandsThreeSecondsAndWalksBack) {
  test::TestWorld w;
  w.Load(R"({ "objects": [ )" + Waypoint("a", {0, 0, 0}, R"("b")") + ", " + Waypoint("b", {0, 0, 10}, R"("a")") +
         "] }");
  w.Frame();
  pedestrianScript& p = *Pedestrians(w.world).at(0);  // a's, heading for b
  // Starts at 1 because the frame that made the pedestrian counts as its first step. The way is 10
  // - 0.5 = 9.5 m, and 9.5 / 0.02 = 475 steps. The limit of 1000 ends the loop if it never
  // arrives, and the count then fails.
  int walked = 1;
  while (p.isWalk && walked < 1000) {
    w.Frame();
    ++walked;
  }
  EXPECT_NEAR(walked, 475, 1) << "0.02 m a step, stopping 0.5 m short";
  EXPECT_EQ(p.target, w.world.Find("a")) << "b's successor is chosen on arrival";
  EXPECT_TRUE(Playing(p, "idle1"));
  const Vec3 stood = p.transform().position();
  // Read on arrival, when the target is already a, behind it: a turn made at that moment would
  // show here as a negative z.
  const float facing = p.transform().forward().z;
  int stood_steps = 0;
  while (!p.isWalk && stood_steps < 1000) {
    w.Frame();
    ++stood_steps;
    // The step that ends the wait is left out, since the pedestrian may move again in it. The 150
    // steps expected below are 3 s at 0.02 s each.
    if (!p.isWalk) {
      ASSERT_LT(Vec3::Distance(p.transform().position(), stood), 1e-5f) << "standing still";
    }
  }
  EXPECT_NEAR(stood_steps, 150, 1) << "three seconds";
  EXPECT_GT(facing, 0.99f) << "it did not turn while standing";
  EXPECT_TRUE(Playing(p, "walk"));
  // The first full step of walking must turn it right round, from facing +z to facing -z, and
  // carry it back below where it stood.
  w.Frame();
  EXPECT_LT(p.transform().forward().z, -0.99f) << "turned back towards a";
  EXPECT_LT(p.transform().position().z, stood.z);
}

TEST(pedestrianScript, ArrivesOnlyWhileWalking) {
  // b lies where the pedestrian stops for a: the pedestrian that reaches a stands there, takes one step, is at b and
  // stands again, then walks on to c. Were arrival tested while standing, it would pick c's
  // successor at once and run several waits at the same time.
  test::TestWorld w;
  // Coming from z = -10, the pedestrian stops for a at about z = -0.5. That is only 0.2 m from b
  // at -0.3, already inside the 0.5 m at which it counts as arrived.
  w.Load(R"({ "objects": [ )" + Waypoint("start", {0, 0, -10}, R"("a")") + ", " + Waypoint("a", {0, 0, 0}, R"("b")") +
         ", " + Waypoint("b", {0, 0, -0.3f}, R"("c")") + ", " + Waypoint("c", {0, 0, 20}, R"("start")") + "] }");
  w.Frame();
  pedestrianScript& p = *Pedestrians(w.world).at(0);  // start's, heading for a
  ASSERT_GE(w.StepUntil([&] { return !p.isWalk; }, 20), 0);
  EXPECT_EQ(p.target, w.world.Find("b"));
  w.Simulate(1.5f);
  EXPECT_EQ(p.target, w.world.Find("b")) << "standing, it keeps the target it chose";
  // StepUntil returns the seconds it ran. Half of the wait went by in Simulate above, so 3 - 1.5 =
  // 1.5 s must remain.
  const float second = w.StepUntil([&] { return p.isWalk; }, 5);
  EXPECT_NEAR(second, 1.5f, 0.05f);
  w.Frame();
  EXPECT_FALSE(p.isWalk) << "one step and it is at b";
  EXPECT_EQ(p.target, w.world.Find("c"));
  const float wait = w.StepUntil([&] { return p.isWalk; }, 5);
  EXPECT_NEAR(wait, 3, 0.05f) << "one wait of three seconds, not several overlapping";
  // From about z = -0.5 to 5 is 5.5 m, or 5.5 s at 1 m/s, well within the limit of 10 s. Waypoint
  // c at z = 20 is still far off, so the pedestrian must be walking here.
  ASSERT_GE(w.StepUntil([&] { return p.transform().position().z > 5; }, 10), 0) << "on to c";
  EXPECT_TRUE(p.isWalk);
}

}  // namespace
}  // namespace dw
