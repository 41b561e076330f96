// The props arena as the map choice opens it: the player's car lifted onto each prop in turn.
#include <gtest/gtest.h>

#include "MissionWorld.h"
#include "missions/catapultScript.h"
#include "missions/explosionSound.h"

namespace dw {
namespace {

// Car index 0 in a scene file: two arguments select the base constructor that loads a scene, not
// the one that builds the yard. It has spawned the car by the time it returns, so velocity() can
// use the pointer.
struct Arena : test::MissionWorld {
  Arena() : MissionWorld(0, "propsArena") {}
  Vec3 velocity() const { return car->GetComponent<Rigidbody>()->velocity(); }
};

TEST(PropsArena, TheCatapultThrowsTheCarOnItsArmAndStopsAtItsEnd) {
  Arena a;
  auto* arm = a.Find("arena/catapultArm").GetComponent<catapultScript>();
  const Vec3 cup = a.Find("arena/catapultArm/cup").transform().position();
  a.PlaceAt(cup + Vec3{0, 0.2f, 0}, -90);
  EXPECT_TRUE(arm->isShot);
  float top = 0;
  // The condition also records the height at each check, so a peak passed before the arm stops
  // still counts; a negative result means 3 seconds ran out.
  ASSERT_GE(a.StepUntil([&] {
              top = std::max(top, a.position().y);
              return !arm->isShot;
            }, 3), 0);
  a.Simulate(0.5f);
  top = std::max(top, a.position().y);
  EXPECT_GT(top, 3) << "thrown up";
}

TEST(PropsArena, APushPadThrowsTheCarOnceAndABarrelBlowsUp) {
  Arena a;
  // PlaceAt zeroes the car's velocity before its frame, so the speeds checked below were gained
  // after the placement.
  a.PlaceAt(a.Find("arena/pushPad1").transform().position() + Vec3{0, 0.05f, 0});
  a.Frame();
  EXPECT_GT(a.velocity().z, 3) << "pushed north";
  EXPECT_GT(a.velocity().y, 1) << "and up";

  // Counted first, so the checks compare against whatever the scene already holds.
  const size_t before = a.world.FindObjectsOfType<explosionSound>().size();
  a.PlaceAt(a.Find("arena/barrel1").transform().position() + Vec3{0, -0.55f, -3.2f});
  a.Frame();
  EXPECT_EQ(a.world.FindObjectsOfType<explosionSound>().size(), before + 1) << "one explosion";
  a.Simulate(3.5f);
  EXPECT_EQ(a.world.FindObjectsOfType<explosionSound>().size(), before) << "gone after its life";
}

}  // namespace
}  // namespace dw
