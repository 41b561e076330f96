// Traffic cars switched on near the camera: the camera trigger's admissions, its limit of six,
// overlapping visibility triggers that keep a second car from starting inside the first, the
// hiding volume, and the motion a car keeps while it is off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestWorld.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/Rigidbody.h"
#include "traffic/attachTriggerToCar.h"
#include "traffic/cameraTriggerScript.h"
#include "traffic/ivisibleTriggerScript.h"
#include "traffic/visibleTriggerScript.h"

namespace dw {
namespace {

std::string Vec(Vec3 p) { return "[" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + "]"; }

// A camera trigger 30 m across at the origin, a hiding volume 200 × 400 m around it, and
// `cars` traffic cars (floating, no gravity) each with its visibility trigger, parked in a row
// well outside the camera trigger.
struct VisibilityOptions {
  bool hiding = false;
  bool twoBoxes = false;  // each visibility trigger has a second box 8 m ahead, on a child
};

struct VisibilityWorld : test::TestWorld {
  explicit VisibilityWorld(int cars, VisibilityOptions o = {}) {
    std::string scene = R"({ "objects": [ { "name": "camera", "layer": "CameraTrigger", "components": [
        { "type": "BoxCollider", "isTrigger": true, "size": [30, 10, 30] }, { "type": "cameraTriggerScript" } ] })";
    if (o.hiding)
      scene += R"(, { "name": "hiding", "layer": "CameraTrigger", "components": [
        { "type": "BoxCollider", "isTrigger": true, "size": [200, 50, 400] }, { "type": "ivisibleTriggerScript" } ] })";
    for (int k = 0; k < cars; ++k) {
      const std::string n = std::to_string(k);
      const std::string at = Vec(Parking(k));
      scene += R"(, { "name": "car)" + n + R"(", "layer": "Car", "position": )" + at + R"(, "components": [
          { "type": "Rigidbody", "mass": 1000, "useGravity": false }, { "type": "BoxCollider", "size": [1.8, 1, 4] } ] },
        { "name": "vis)" + n + R"(", "tag": "visibleTrigger", "layer": "VisibleTrigger", "position": )" + at +
               R"(, "components": [
          { "type": "Rigidbody", "isKinematic": true }, { "type": "BoxCollider", "isTrigger": true, "size": [3, 2, 6] },
          { "type": "visibleTriggerScript", "car": "car)" + n + R"(" } ])" +
               (o.twoBoxes ? R"(, "children": [ { "name": "nose", "tag": "visibleTrigger", "layer": "VisibleTrigger",
          "position": [0, 0, 8], "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [3, 2, 6] } ] } ])"
                           : "") +
               " }";
    }
    Load(scene + "] }");
    camera = Find("camera").GetComponent<cameraTriggerScript>();
    Frame();  // every trigger's start switches its car off
  }

  static Vec3 Parking(int k) { return {30.0f + 10.0f * static_cast<float>(k), 0, 60}; }

  visibleTriggerScript& vis(int k) { return *Find("vis" + std::to_string(k)).GetComponent<visibleTriggerScript>(); }
  GameObject& car(int k) { return Find("car" + std::to_string(k)); }
  bool on(int k) { return car(k).activeSelf(); }

  // Carries car k and its trigger to a place (as the car's own driving would while it is on)
  // and runs one step, which reports the trigger's new overlaps.
  void Move(int k, Vec3 p) {
    car(k).transform().SetPosition(p);
    vis(k).transform().SetPosition(p);
    Frame();
  }
  // Spots 8 m apart, so that the triggers there do not overlap.
  void IntoCamera(int k) { Move(k, {static_cast<float>(k % 3) * 8.0f - 8.0f, 0, static_cast<float>(k / 3) * 8.0f - 8.0f}); }
  void OutOfCamera(int k) { Move(k, Parking(k)); }

  cameraTriggerScript* camera = nullptr;
};

TEST(visibleTriggerScript, EveryCarStartsSwitchedOff) {
  VisibilityWorld w(2);
  for (int k = 0; k < 2; ++k) {
    EXPECT_FALSE(w.on(k));
    EXPECT_FALSE(w.vis(k).isActive);
    EXPECT_TRUE(w.car(k).GetComponent<Rigidbody>()->isKinematic());
    EXPECT_TRUE(w.vis(k).gameObject().activeSelf()) << "the trigger stays to be found";
  }
}

TEST(visibleTriggerScript, OverlapsAreCountedByTrigger) {
  VisibilityWorld w(3);
  const Vec3 spot{100, 0, 100};
  w.Move(0, spot);
  w.Move(1, spot);
  EXPECT_EQ(w.vis(0).i, 1);
  EXPECT_TRUE(w.vis(0).isCollide);
  ASSERT_EQ(w.vis(0).collisions.size(), 1u);
  EXPECT_EQ(w.vis(0).collisions[0], &w.vis(1).gameObject());
  w.Move(2, spot);
  EXPECT_EQ(w.vis(0).i, 2);
  EXPECT_EQ(w.vis(2).i, 2);
  w.Move(1, {100, 0, 200});
  EXPECT_EQ(w.vis(0).i, 1);
  EXPECT_FALSE(w.vis(0).isCollide) << "the last event was an exit";
  ASSERT_EQ(w.vis(0).collisions.size(), 1u);
  EXPECT_EQ(w.vis(0).collisions[0], &w.vis(2).gameObject());
  EXPECT_EQ(w.vis(1).i, 0);
}

TEST(visibleTriggerScript, SwitchesOnOnlyWhenNoOverlappingCarIsOn) {
  struct Case {
    const char* what;
    int overlapping;  // other triggers on the same spot as trigger 0
    int onAmongThem;  // how many of their cars are on
    bool switchedOn;
  };
  const Case cases[] = {
      {"alone", 0, 0, true},
      {"over one trigger whose car is off", 1, 0, true},
      {"over one trigger whose car is on", 1, 1, false},
      {"over two, one of them on", 2, 1, false},
      {"over two, both off", 2, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VisibilityWorld w(3);
    const Vec3 spot{100, 0, 100};
    for (int k = 1; k <= c.onAmongThem; ++k) w.vis(k).activateCar(true);
    for (int k = 1; k <= c.overlapping; ++k) w.Move(k, spot + Vec3{0, 2.5f * static_cast<float>(k - 1), 0});
    w.Move(0, spot + Vec3{0, 1, 0});
    ASSERT_EQ(w.vis(0).i, c.overlapping);
    w.vis(0).activateCar(true);
    EXPECT_EQ(w.on(0), c.switchedOn);
    EXPECT_EQ(w.vis(0).isActive, c.switchedOn);
    EXPECT_EQ(w.car(0).GetComponent<Rigidbody>()->isKinematic(), !c.switchedOn);
  }
}

TEST(visibleTriggerScript, ACarSwitchedOffWhileRollingResumesAtItsSpeed) {
  VisibilityWorld w(1);
  w.vis(0).activateCar(true);
  Rigidbody& body = *w.car(0).GetComponent<Rigidbody>();
  body.SetVelocity({6, 0, 8});  // 10 m/s
  body.SetAngularVelocity({0, 0.5f, 0});
  w.Frame();
  w.vis(0).activateCar(false);
  EXPECT_FALSE(w.on(0));
  EXPECT_NEAR(Vec3::Distance(w.vis(0).carSpeed, {6, 0, 8}), 0, 1e-3f);
  w.Simulate(1);
  w.vis(0).activateCar(false);  // switching an off car off again keeps what it had
  EXPECT_NEAR(Vec3::Distance(w.vis(0).carSpeed, {6, 0, 8}), 0, 1e-3f);
  w.vis(0).activateCar(true);
  EXPECT_NEAR(Vec3::Distance(body.velocity(), {6, 0, 8}), 0, 1e-3f);
  EXPECT_NEAR(Vec3::Distance(body.angularVelocity(), {0, 0.5f, 0}), 0, 1e-3f);
}

TEST(visibleTriggerScript, APhysicsFreeCarComesBackKinematic) {
  // Its driver carries its kinematic body along by move targets: switched on, the body is as
  // it was made, not dynamic (a driven car's comes back dynamic: SwitchesOnOnly... above).
  test::TestWorld w;
  w.Load(R"({ "objects": [ { "name": "car", "components": [ { "type": "Rigidbody", "isKinematic": true },
        { "type": "BoxCollider" } ] },
      { "name": "vis", "tag": "visibleTrigger", "layer": "VisibleTrigger", "components": [
        { "type": "Rigidbody", "isKinematic": true }, { "type": "BoxCollider", "isTrigger": true },
        { "type": "visibleTriggerScript", "car": "car" } ] } ] })");
  w.Frame();
  ASSERT_FALSE(w.Find("car").activeSelf());
  w.Find("vis").GetComponent<visibleTriggerScript>()->activateCar(true);
  EXPECT_TRUE(w.Find("car").activeSelf());
  EXPECT_TRUE(w.Find("car").GetComponent<Rigidbody>()->isKinematic());
}

TEST(cameraTriggerScript, AdmitsSixCarsAndTheSeventhOnlyWhenItComesBackWithRoom) {
  VisibilityWorld w(7);
  for (int k = 0; k < 7; ++k) w.IntoCamera(k);
  for (int k = 0; k < 6; ++k) EXPECT_TRUE(w.on(k)) << k;
  EXPECT_FALSE(w.on(6)) << "the seventh entry is ignored";
  EXPECT_EQ(w.camera->visibleBots, 6);

  w.OutOfCamera(0);
  EXPECT_FALSE(w.on(0)) << "off again when it leaves";
  EXPECT_EQ(w.camera->visibleBots, 5);
  EXPECT_FALSE(w.on(6)) << "room alone does not switch on a car already inside";

  w.OutOfCamera(6);
  w.IntoCamera(6);
  EXPECT_TRUE(w.on(6)) << "entering again with room";
  EXPECT_EQ(w.camera->visibleBots, 6);
}

TEST(cameraTriggerScript, BlockedAdmissionsNeverUseUpTheCount) {
  // Seven cars parked on top of each other: each time the camera comes over them one car comes
  // on and the six others are blocked by it; blocked admissions must not count, or after the
  // first pass the camera would be full for ever.
  VisibilityWorld w(8);
  const Vec3 cluster{100, 0, 100};
  for (int k = 0; k < 7; ++k) w.Move(k, cluster + Vec3{0, 0.25f * static_cast<float>(k), 0});
  GameObject& camera = w.Find("camera");
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    camera.transform().SetPosition(cluster);
    w.Frame();
    int on = 0;
    for (int k = 0; k < 7; ++k) on += w.on(k);
    EXPECT_EQ(on, 1) << "never two cars inside each other";
    EXPECT_EQ(w.camera->visibleBots, 1);
    camera.transform().SetPosition({});
    w.Frame();
    for (int k = 0; k < 7; ++k) EXPECT_FALSE(w.on(k)) << k;
    EXPECT_EQ(w.camera->visibleBots, 0) << "exits of cars that never came on change nothing";
  }
  w.IntoCamera(7);
  EXPECT_TRUE(w.on(7)) << "a free car still comes on";
}

// Asked for with --log traffic, the camera writes one line for every car it switches on or off
// and for every arrival it turns away, with the count of cars on; a run without it stays quiet.
TEST(cameraTriggerScript, LogsWhatItSwitchesOnlyWhenTheTrafficTopicIsOn) {
  std::vector<std::string> lines;
  auto old = Log::SetSink([&](LogLevel, std::string_view m) { lines.emplace_back(m); });
  auto has = [&](const std::string& s) {
    for (const std::string& l : lines)
      if (l.find(s) != std::string::npos) return true;
    return false;
  };
  {
    VisibilityWorld quiet(2);
    quiet.IntoCamera(0);
    quiet.OutOfCamera(0);
    EXPECT_TRUE(lines.empty()) << lines.front();
  }
  VisibilityWorld w(8);
  w.world.service<Application>().logTopics.insert("traffic");
  for (int k = 0; k < 7; ++k) w.IntoCamera(k);
  EXPECT_TRUE(has("traffic on: car0 at (-8, -8), 1 on"));
  EXPECT_TRUE(has("traffic on: car5 at (8, 0), 6 on"));
  EXPECT_TRUE(has("traffic full, stays off: car6 at")) << "the seventh, turned away";
  w.OutOfCamera(0);
  EXPECT_TRUE(has("traffic off: car0 at (30, 60), 5 on"));
  // Car 7 parked on top of car 0, then the camera over the two: one comes on, the other not.
  w.Move(7, VisibilityWorld::Parking(0));
  w.Find("camera").transform().SetPosition(VisibilityWorld::Parking(0));
  w.Frame();
  EXPECT_TRUE(has("traffic overlapped, stays off: car")) << lines.back();
  Log::SetSink(old);
  for (const std::string& l : lines) EXPECT_NE(l.find("traffic "), std::string::npos) << l;
}

TEST(cameraTriggerScript, ATriggerOfTwoBoxesIsOneCar) {
  VisibilityWorld w(1, {.twoBoxes = true});
  w.Move(0, {0, 0, 0});  // both boxes inside
  ASSERT_TRUE(w.on(0));
  EXPECT_EQ(w.camera->visibleBots, 1);
  w.Move(0, {0, 0, -19});  // the rear box out (-22..-16), the nose still in (-14..-8)
  EXPECT_TRUE(w.on(0)) << "one box leaving is not the car leaving";
  w.Move(0, {0, 0, -40});
  EXPECT_FALSE(w.on(0));
  EXPECT_EQ(w.camera->visibleBots, 0);
}

TEST(ivisibleTriggerScript, HidesACarTheWayTheCameraDoes) {
  VisibilityWorld w(1, {.hiding = true});
  w.IntoCamera(0);
  ASSERT_TRUE(w.on(0));
  ASSERT_EQ(w.camera->visibleBots, 1);
  w.car(0).GetComponent<Rigidbody>()->SetVelocity({0, 0, 10});
  w.Frame();
  // The car drives out of the city with the camera following it: its trigger leaves the hiding
  // volume while still inside the camera trigger.
  w.Find("camera").transform().SetPosition({0, 0, 300});
  w.Move(0, {0, 0, 300});
  EXPECT_FALSE(w.on(0));
  EXPECT_FALSE(w.vis(0).isActive);
  EXPECT_TRUE(w.car(0).GetComponent<Rigidbody>()->isKinematic());
  EXPECT_NEAR(w.vis(0).carSpeed.z, 10, 0.05f) << "its motion is kept";
  EXPECT_EQ(w.camera->visibleBots, 0) << "a hidden car is not a car on";
  w.Move(0, {0, 0, 340});
  EXPECT_EQ(w.camera->visibleBots, 0) << "and leaving the camera later takes nothing off twice";
}

TEST(attachTriggerToCar, ItsTriggerStandsForTheCarItSitsOn) {
  test::TestWorld w;
  w.Load(R"({ "objects": [ { "name": "car", "position": [4, 0, 9], "components": [
      { "type": "Rigidbody", "useGravity": false }, { "type": "BoxCollider", "size": [1.8, 1, 4] },
      { "type": "attachTriggerToCar" } ] } ] })");
  w.Frame();
  GameObject& car = w.Find("car");
  GameObject* trigger = car.GetComponent<attachTriggerToCar>()->visibleTrigger.get();
  ASSERT_NE(trigger, nullptr);
  visibleTriggerScript* v = trigger->GetComponent<visibleTriggerScript>();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->car, &car);
  EXPECT_FALSE(car.activeSelf()) << "its trigger switched it off at start";
  EXPECT_LT(Vec3::Distance(trigger->transform().position(), {4, 0, 9}), 1e-4f);
}

}  // namespace
}  // namespace dw
