// The small vehicle effects: siren lamps, crash sounds, skid marks and their life, the
// centre-of-mass follower.
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "platform/audio/Audio.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "vehicle/CenterOfMassRuntimeChanger.h"
#include "vehicle/crashSounds.h"
#include "vehicle/destroySkidmark.h"
#include "vehicle/sirenLightScript.h"

namespace dw {
namespace {

using test::TestWorld;

std::shared_ptr<AudioClip> Clip(const std::string& name) {
  // The samples are 100 zeros, so the clip is silent; the tests count plays and never listen to
  // the sound.
  return std::make_shared<AudioClip>(std::vector<int16_t>(100), 1, 1000, name);
}

TEST(sirenLightScript, LitAndDarkForTheirTimesAndNeverBothInOneFrame) {
  struct Case {
    const char* what;
    float lightTime, stopTime, dt;
    // Its length also sets how many frames the case runs, since the loop below stops at the
    // terminating null.
    const char* lit;  // after each frame: '1' lit, '0' dark
  } cases[] = {
      // Frames at 0.03, 0.06, ... s: lit at 0.12 (first past 0.1 dark), dark at 0.24, lit at 0.36.
      {"defaults", 0.1f, 0.1f, 0.03f, "000111100001"},
      {"long flash, short gap", 0.2f, 0.05f, 0.03f, "01111111001"},
      {"both zero: a switch every frame", 0, 0, 0.02f, "1010101010"},
  };
  // A switch comes in the first frame past the current time, and the next interval counts from
  // that frame. In the second case 0.06 is past 0.05 dark, so it lights in frame 2; 0.06 + 0.2 =
  // 0.26 is first passed at 0.27, so it goes dark in frame 9, and lights again at 0.33 in frame
  // 11.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestWorld t;
    GameObject& lamp = t.world.CreateObject("lamp");
    auto& r = lamp.AddComponent<MeshRenderer>();
    auto& s = lamp.AddComponent<sirenLightScript>();
    s.lightTime = c.lightTime;
    s.stopTime = c.stopTime;
    t.Frame(0);  // starts it: dark, the clock at 0
    EXPECT_FALSE(r.enabled());
    std::string seen;
    for (size_t i = 0; c.lit[i]; ++i) {
      t.Frame(c.dt);
      seen += s.isLight ? '1' : '0';
      // The renderer has to agree with the flag in every frame, not just at the switches.
      EXPECT_EQ(r.enabled(), s.isLight);
    }
    EXPECT_EQ(seen, c.lit);
  }
}

TEST(sirenLightScript, FacesTheScenesCameraWhenGivenNone) {
  TestWorld t;
  // The object carries no camera component here; its name is all that marks it.
  GameObject& cam = t.world.CreateObject("Camera");
  cam.transform().SetPosition({0, 0, -10});
  GameObject& lamp = t.world.CreateObject("lamp");
  lamp.AddComponent<MeshRenderer>();
  lamp.AddComponent<sirenLightScript>();
  t.Frame(0.02f);
  // The camera stands 10 down the negative z axis from the lamp, so facing it means forward.z near
  // -1.
  EXPECT_NEAR(lamp.transform().forward().z, -1, 1e-4);

  // No camera at all: it still flashes.
  TestWorld u;
  GameObject& alone = u.world.CreateObject("lamp");
  alone.AddComponent<MeshRenderer>();
  auto& s = alone.AddComponent<sirenLightScript>();
  // The times stay at their defaults, 0.1 dark and 0.1 lit, so 0.2 s still falls within the first
  // flash.
  u.Simulate(0.2f);
  EXPECT_TRUE(s.isLight);
}

// A car's trigger area with crash sounds, and two things that touch it: a wall and a checkpoint.
struct CrashArea : TestWorld {
  // The world owns these three components; the pointers are looked up once after Load and must not
  // be deleted here.
  crashSounds* sounds = nullptr;
  Collider* wall = nullptr;
  Collider* checkpoint = nullptr;
  CrashArea() {
    // Wall and checkpoint stand 30 to either side of the area, apart from it, because the tests
    // deliver the touch themselves by calling OnTriggerEnter.
    Load(R"({"objects": [
      {"name": "area", "components": [{"type": "BoxCollider", "isTrigger": true}, {"type": "crashSounds"}]},
      {"name": "wall", "position": [30, 0, 0], "components": [{"type": "BoxCollider"}]},
      {"name": "checkpoint", "position": [-30, 0, 0], "components": [{"type": "BoxCollider", "isTrigger": true}]}]})");
    sounds = Find("area").GetComponent<crashSounds>();
    wall = Find("wall").GetComponent<Collider>();
    checkpoint = Find("checkpoint").GetComponent<Collider>();
    Frame();
  }
  // A running total for this fixture's own world, so a second touch in one test adds to the first.
  int played() { return world.service<Audio>().oneShotsPlayed(); }
};

TEST(crashSounds, EveryClipOfTheListCanPlayAndAnEmptyListPlaysNothing) {
  for (int n : {0, 1, 2, 4}) {
    SCOPED_TRACE(n);
    CrashArea a;
    for (int i = 0; i < n; ++i) a.sounds->sounds.push_back(Clip("clip" + std::to_string(i)));
    std::vector<int> hits(static_cast<size_t>(n));
    // With four clips drawn evenly, the chance that a given one is missed in 400 draws is
    // 0.75^400, about 1e-50, so a zero count means the clip is out of reach.
    for (int k = 0; k < 400; ++k) {
      const int i = a.sounds->PickClip();
      if (n == 0) {
        EXPECT_EQ(i, -1);
        continue;
      }
      // These two must stop the test rather than just report, since i indexes hits next.
      ASSERT_GE(i, 0);
      ASSERT_LT(i, n);
      ++hits[static_cast<size_t>(i)];
    }
    for (int i = 0; i < n; ++i) EXPECT_GT(hits[static_cast<size_t>(i)], 0) << "clip " << i << " never drawn";
    a.sounds->OnTriggerEnter(*a.wall);
    EXPECT_EQ(a.played(), n == 0 ? 0 : 1);
  }
}

TEST(crashSounds, OtherTriggerAreasPassInSilence) {
  CrashArea a;
  a.sounds->sounds = {Clip("bang")};
  a.sounds->OnTriggerEnter(*a.checkpoint);
  EXPECT_EQ(a.played(), 0);
  // The same area and clip list do sound for a solid collider, which shows that the silence above
  // came from the checkpoint being a trigger.
  a.sounds->OnTriggerEnter(*a.wall);
  EXPECT_EQ(a.played(), 1);
  // name takes the touched object's name, not that of the clip, "bang".
  EXPECT_EQ(a.sounds->name, "wall");
}

TEST(destroySkidmark, RemovedInTheFirstFixedStepPastItsLife) {
  struct Case {
    float lifeTime;
    int stepsAlive;  // fixed steps of 0.02 s it survives
  } cases[] = {
      {0, 0},     // gone in the first step in which the clock has moved
      {0.05f, 2}, // 0.02, 0.04 still within; 0.06 is past
      {1, 50},    // exactly its life is not yet past it
  };
  for (const Case& c : cases) {
    for (bool pooled : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.lifeTime << (pooled ? " pooled" : " destroyed"));
      TestWorld t;
      GameObject& g = t.world.CreateObject("mark");
      auto& m = g.AddComponent<destroySkidmark>();
      m.lifeTime = c.lifeTime;
      m.pooled = pooled;
      // An unpooled mark is destroyed during the test, after which g would dangle; the Ref turns
      // false instead and can still be asked.
      Ref<GameObject> ref(&g);
      t.Frame(0);  // laid at time 0; no fixed step yet
      for (int i = 0; i < c.stepsAlive; ++i) {
        t.Frame();
        ASSERT_TRUE(ref && ref->activeSelf()) << "step " << i + 1;
      }
      // The step that passes the life: the first for 0, the third (0.06) for 0.05, the 51st (1.02)
      // for 1.
      t.Frame();
      // A pooled mark is only switched off and its object remains for reuse; otherwise the object
      // itself goes.
      if (pooled) {
        ASSERT_TRUE(ref);
        EXPECT_FALSE(ref->activeSelf());
      } else {
        EXPECT_FALSE(ref);
      }
    }
  }
}

TEST(destroySkidmark, APooledMarkLaidAgainLivesAgain) {
  TestWorld t;
  GameObject& g = t.world.CreateObject("mark");
  auto& m = g.AddComponent<destroySkidmark>();
  m.pooled = true;
  m.lifeTime = 0.1f;
  t.Simulate(0.2f);
  ASSERT_FALSE(g.activeSelf());
  // Life must count from this activation. 0.08 s later the mark is 0.28 s old in all, well past
  // 0.1, yet has to be alive; at 0.14 s since activation it is gone.
  g.SetActive(true);
  t.Simulate(0.08f);
  EXPECT_TRUE(g.activeSelf());
  t.Simulate(0.06f);
  EXPECT_FALSE(g.activeSelf());
}

TEST(CenterOfMassRuntimeChanger, FollowsTheMarkerInTheBodysFrameFromAChild) {
  TestWorld t;
  t.Load(R"({"objects": [
    {"name": "truck", "position": [10, 0, 5], "rotation": [0, 90, 0], "components": [
       {"type": "Rigidbody", "mass": 1000}, {"type": "BoxCollider", "size": [2, 1, 4]}],
     "children": [
       {"name": "cargo", "position": [0, 1, -1], "rotation": [0, 30, 0], "components": [
          {"type": "CenterOfMassRuntimeChanger", "Target": "./marker"}],
        "children": [{"name": "marker", "position": [0.5, 0.2, 0.3]}]}]}]})");
  auto* rb = t.Find("truck").GetComponent<Rigidbody>();
  Transform& marker = t.Find("marker").transform();
  rb->SetKinematic(true);  // hold the pose: only the frames matter here
  t.Frame();
  // The marker hangs under the turned cargo, which hangs under the truck, so neither its local nor
  // its world position will do: its local height is 0.2, but 1 + 0.2 = 1.2 in the body's frame.
  const Vec3 expect = rb->transform().InverseTransformPoint(marker.position());
  EXPECT_NEAR(Vec3::Distance(rb->centerOfMass(), expect), 0, 1e-4);

  // Moving the marker after the first frame shows that it is followed continuously, not read once
  // at the start.
  marker.SetLocalPosition({-0.5f, 0, 0});
  t.Frame();
  const Vec3 moved = rb->transform().InverseTransformPoint(marker.position());
  EXPECT_NEAR(Vec3::Distance(rb->centerOfMass(), moved), 0, 1e-4);

  // Cleared: the centre of mass stays where it was last put.
  t.Find("cargo").GetComponent<CenterOfMassRuntimeChanger>()->Target = nullptr;
  // The marker goes far from its last place, so any further following would show; moved was
  // computed before this and keeps the old point.
  marker.SetLocalPosition({3, 3, 3});
  t.Frame();
  EXPECT_NEAR(Vec3::Distance(rb->centerOfMass(), moved), 0, 1e-4);
}

}  // namespace
}  // namespace dw
