// The arena props on small fixtures: a catapult arm that swings from the player's touch to
// its stop, push pads that push each body once per entry, explosion triggers that make one
// explosion per entry and whose explosions go away, and skittles that notice their fall.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TestWorld.h"
#include "missions/catapultScript.h"
#include "missions/gunScript.h"
#include "missions/skittleScript.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "vehicle/destroySkidmark.h"

namespace dw {
namespace {

using test::TestWorld;

// A 6 m arm lying along +x from a hinge at the origin (axis z), its trigger area over the far
// end, and a "zatvorEnd" stop where that end is once the arm stands upright. The player is a
// kinematic box waiting off to the side. The arm rests on the ground.
struct CatapultWorld : TestWorld {
  CatapultWorld() {
    Load(R"({ "objects": [
      { "name": "arm", "position": [3, 0.5, 0], "components": [
          { "type": "Rigidbody", "mass": 20000 },
          { "type": "BoxCollider", "size": [6, 0.3, 2] },
          { "type": "HingeJoint", "anchor": [-3, 0, 0], "axis": [0, 0, 1] },
          { "type": "catapultScript" } ],
        "children": [ { "name": "area", "position": [2.5, 1, 0], "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2] } ] } ] },
      { "name": "ground", "position": [0, -0.16, 0], "components": [ { "type": "BoxCollider", "size": [40, 1, 40] } ] },
      { "name": "stop", "tag": "zatvorEnd", "position": [0.5, 6, 0], "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [1, 1, 1] } ] },
      { "name": "player", "position": [30, 1.5, 0], "components": [ { "type": "Rigidbody", "isKinematic": true } ],
        "children": [ { "name": "playerBox", "tag": "Player", "components": [ { "type": "BoxCollider", "size": [0.5, 0.5, 0.5] } ] } ] }
    ] })");
    arm = Find("arm").GetComponent<catapultScript>();
  }
  // Degrees the arm has turned up from lying flat.
  float angle() const {
    const Vec3 along = arm->transform().rotation() * Vec3::Right();
    return std::atan2(along.y, along.x) * 180 / 3.14159265f;
  }
  void PlayerAt(Vec3 p) { Find("player").transform().SetPosition(p); }
  catapultScript* arm;
};

TEST(catapultScript, SwingsFromThePlayersTouchUntilItsStopIsInside) {
  CatapultWorld w;
  w.Simulate(0.5f);
  EXPECT_FALSE(w.arm->isShot);
  EXPECT_NEAR(w.angle(), 0, 1);
  w.PlayerAt({5.5f, 1.5f, 0});
  w.Frame();
  EXPECT_TRUE(w.arm->isShot);
  w.PlayerAt({30, 1.5f, 0});
  w.Simulate(0.1f);
  EXPECT_GT(w.angle(), 1) << "swinging up";
  // Touched again mid-swing: nothing changes, it swings on to its stop.
  w.PlayerAt({w.Find("area").transform().position()});
  w.Frame();
  w.PlayerAt({30, 1.5f, 0});
  EXPECT_TRUE(w.arm->isShot);
  ASSERT_GE(w.StepUntil([&] { return !w.arm->isShot; }, 5), 0);
  EXPECT_GT(w.angle(), 60) << "the stop is at the top of the arc";
  // Every step the stop stays inside counts, not only the one it came in.
  w.arm->isShot = true;
  w.Frame();
  EXPECT_FALSE(w.arm->isShot);
  // No more push: gravity brings the arm back down.
  w.Simulate(3);
  EXPECT_FALSE(w.arm->isShot);
  EXPECT_LT(w.angle(), 30);
}

TEST(catapultScript, TheSwingDoesNotDependOnTheFrameRate) {
  float angles[2];
  const float frame[2] = {1 / 120.0f, 1 / 30.0f};
  for (int i = 0; i < 2; ++i) {
    CatapultWorld w;
    w.Frame();
    w.arm->isShot = true;
    // 0.3 s: fifteen fixed steps either way.
    const int frames = static_cast<int>(std::lround(0.3f / frame[i]));
    for (int f = 0; f < frames; ++f) w.Frame(frame[i]);
    angles[i] = w.angle();
  }
  EXPECT_GT(angles[0], 5);
  EXPECT_NEAR(angles[0], angles[1], 0.01f);
}

// A pad (kinematic, so that a static collider meets it too) pushing along +z, and a floating
// car of three boxes on one body; a static wall waits outside.
struct PadWorld : TestWorld {
  PadWorld() {
    Load(R"({ "objects": [
      { "name": "pad", "components": [ { "type": "Rigidbody", "isKinematic": true },
          { "type": "BoxCollider", "isTrigger": true, "size": [6, 4, 6] },
          { "type": "gunScript", "direction": [0, 0, 5000] } ] },
      { "name": "car", "position": [20, 0, 0], "components": [ { "type": "Rigidbody", "mass": 100, "useGravity": false } ],
        "children": [
          { "name": "body", "components": [ { "type": "BoxCollider", "size": [1.8, 0.6, 4] } ] },
          { "name": "cabin", "position": [0, 0.6, 0], "components": [ { "type": "BoxCollider", "size": [1.6, 0.6, 2] } ] },
          { "name": "bumper", "position": [0, 0, 2.2], "components": [ { "type": "BoxCollider", "size": [1.8, 0.3, 0.3] } ] } ] },
      { "name": "wall", "position": [-20, 0, 0], "components": [ { "type": "BoxCollider", "size": [1, 1, 1] } ] }
    ] })");
    body = Find("car").GetComponent<Rigidbody>();
  }
  Rigidbody* body;
};

TEST(gunScript, PushesEachBodyOncePerEntry) {
  PadWorld w;
  w.Frame();
  w.Find("car").transform().SetPosition({0, 0, 0});
  w.Frame();  // enters: the push comes in the next step
  w.Frame();
  // 5000 N over one 0.02 s step on 100 kg: 1 m/s, once for three boxes.
  EXPECT_NEAR(w.body->velocity().z, 1.0f, 0.02f);
  w.Simulate(0.5f);
  EXPECT_NEAR(w.body->velocity().z, 1.0f, 0.02f) << "staying inside is no new entry";
  // Out and in again: a second push.
  w.Find("car").transform().SetPosition({20, 0, 0});
  w.Frame();
  w.Find("car").transform().SetPosition({0, 0, 0});
  w.Frame();
  w.Frame();
  EXPECT_NEAR(w.body->velocity().z, 2.0f, 0.04f);
}

TEST(gunScript, LeavesStaticCollidersAlone) {
  PadWorld w;
  w.Frame();
  w.Find("wall").transform().SetPosition({0, 0, 0});
  w.Simulate(0.2f);
  EXPECT_EQ(w.Find("wall").transform().position(), (Vec3{0, 0, 0}));
  // Told of it directly, too: no body, nothing to push.
  w.Find("pad").GetComponent<gunScript>()->OnTriggerEnter(*w.Find("wall").GetComponent<Collider>());
  w.Simulate(0.2f);
  EXPECT_EQ(w.Find("wall").transform().position(), (Vec3{0, 0, 0}));
}

TEST(explosionScript, EachEntryOfThePlayerMakesAnExplosionThatGoesAway) {
  TestWorld w;
  w.Load(R"({ "objects": [
      { "name": "barrel", "position": [0, 0, 0], "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [3, 3, 3] },
          { "type": "explosionScript", "explosionTemplate": "testExplosion" } ] },
      { "name": "player", "position": [20, 0, 0], "components": [ { "type": "Rigidbody", "isKinematic": true } ],
        "children": [ { "name": "carCollider", "tag": "Player", "components": [ { "type": "BoxCollider", "size": [1, 1, 2] },
                                                                            { "type": "BoxCollider", "center": [0, 0.8, 0], "size": [1, 0.6, 1] } ] } ] },
      { "name": "bot", "position": [-20, 0, 0], "components": [ { "type": "Rigidbody", "isKinematic": true }, { "type": "BoxCollider" } ] }
  ] })");
  auto explosions = [&] { return w.world.FindObjectsOfType<destroySkidmark>().size(); };
  auto move = [&](const char* who, Vec3 p) {
    w.Find(who).transform().SetPosition(p);
    w.Frame();
  };
  w.Frame();
  move("bot", {0, 0, 0});
  EXPECT_EQ(explosions(), 0u) << "only the player sets it off";
  move("player", {0, 0, 0});
  EXPECT_EQ(explosions(), 1u) << "one explosion for a car of two boxes";
  EXPECT_EQ(w.world.FindObjectsOfType<destroySkidmark>().front()->transform().position(), (Vec3{0, 0, 0}));
  move("player", {20, 0, 0});
  move("player", {0, 0, 0});
  EXPECT_EQ(explosions(), 2u);
  w.Simulate(1.5f);
  EXPECT_EQ(explosions(), 0u) << "each goes when its life is over";
}

TEST(skittleScript, NoticesItsFallForGood) {
  TestWorld w;
  w.Load(R"({ "objects": [
      { "name": "skittle", "position": [0, 5, 0], "components": [ { "type": "Rigidbody", "mass": 5 },
          { "type": "CapsuleCollider", "radius": 0.2, "height": 1 },
          { "type": "skittleScript" } ] },
      { "name": "fall", "tag": "fallTrigger", "position": [0, 0, 0], "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [4, 1, 4] } ] },
      { "name": "other", "position": [0, 3, 0], "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [4, 1, 4] } ] }
  ] })");
  auto* skittle = w.Find("skittle").GetComponent<skittleScript>();
  ASSERT_GE(w.StepUntil([&] { return w.Find("skittle").transform().position().y < 2.5f; }, 3), 0);
  EXPECT_FALSE(skittle->isFall) << "an untagged area is no fall";
  ASSERT_GE(w.StepUntil([&] { return skittle->isFall; }, 3), 0);
  EXPECT_LT(w.Find("skittle").transform().position().y, 1.5f);
  w.Simulate(2);  // fallen through and gone on
  EXPECT_TRUE(skittle->isFall);
}

}  // namespace
}  // namespace dw
