#include <gtest/gtest.h>

#include "platform/render/Mesh.h"

#include <cmath>

#include "TestWorld.h"
#include "platform/physics/Collision.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/vehicles/CarController.h"
#include "game/DerbyRun.h"
#include "play/CarControl.h"
#include "game/PrefKeys.h"
#include "play/mainSceneScript.h"

namespace dw {
namespace {

using test::TestWorld;

// A derby in miniature: a run and a few cars without wheels, so the bot logic can be read off
// the car controller's inputs.
struct Derby : TestWorld {
  Derby() { world.service<DerbyRun>().place = 5; }
  CarControl& Car(const std::string& name, Vec3 pos, bool human = false) {
    GameObject& g = world.CreateObject(name);
    g.transform().SetPosition(pos);
    g.AddComponent<CarController>();
    auto& cc = g.AddComponent<CarControl>();
    cc.human = human;
    cc.hitPoints = 1000;
    return cc;
  }
  static Collision Hit(float speed, std::vector<Vec3> points) {
    Collision c;
    c.relativeVelocity = {0, 0, speed};
    for (Vec3 p : points) c.contacts.push_back({p, {0, 0, 1}, 0, nullptr, nullptr});
    return c;
  }
};

TEST(CarControl, ImpactCostsByWhereAlongTheCarItLands) {
  struct Case {
    float speed;
    float contactZ;  // car-local
    float loss;
  };
  const Case cases[] = {
      {3.0f, 5.0f, 0.0f},    // exactly the threshold: free
      {3.01f, 5.0f, 45.0f},  // 3 units ahead of the no-cost point
      {3.01f, 2.0f, 0.0f},   // on it
      {20.0f, -2.0f, 60.0f}, // the loss does not grow with speed
  };
  for (const Case& c : cases) {
    Derby d;
    CarControl& car = d.Car("car", {10, 0, 0});
    car.transform().SetRotation(Quat::Euler(0, 90, 0));  // local z is world x
    car.OnCollisionEnter(Derby::Hit(c.speed, {car.transform().TransformPoint({0.3f, 0.5f, c.contactZ})}));
    EXPECT_NEAR(1000 - car.hitPoints, c.loss, 1e-3) << "speed " << c.speed << " z " << c.contactZ;
  }
}

TEST(CarControl, ACollisionWithoutContactsRepeatsThePreviousLoss) {
  Derby d;
  CarControl& car = d.Car("car", {});
  car.OnCollisionEnter(Derby::Hit(10, {{0, 0, 4}}));
  EXPECT_FLOAT_EQ(car.hitPoints, 970);
  car.OnCollisionEnter(Derby::Hit(10, {}));
  EXPECT_FLOAT_EQ(car.hitPoints, 940);
}

TEST(CarControl, ABotsDeathLowersThePlaceOnceAndThePlayersNever) {
  Derby d;
  CarControl& bot = d.Car("bot", {});
  CarControl& player = d.Car("player", {20, 0, 0}, true);
  GameObject& fire = d.world.CreateObject("fire", &bot.transform());
  GameObject& smoke = d.world.CreateObject("smoke", &bot.transform());
  bot.fire = &fire;
  bot.smoke = &smoke;
  bot.Awake();  // the effects start switched off
  EXPECT_FALSE(fire.activeSelf());
  d.Frame();
  bot.hitPoints = 150;
  d.Frame();
  EXPECT_TRUE(smoke.activeSelf()) << "a damaged car smokes";
  EXPECT_FALSE(fire.activeSelf());
  bot.hitPoints = -500;
  player.hitPoints = -20;
  d.Simulate(0.2f);
  EXPECT_EQ(d.world.service<DerbyRun>().place, 4);
  EXPECT_FALSE(bot.isAlife);
  EXPECT_FALSE(player.isAlife);
  EXPECT_FLOAT_EQ(bot.hitPoints, -1);
  EXPECT_TRUE(fire.activeSelf());
  EXPECT_FALSE(bot.GetComponent<CarController>()->canControl);
}

// A bot steers by where its aim lies in its own frame (height left out) and keeps full
// throttle unless the aim is exactly abeam.
TEST(CarControl, ABotSteersAtItsAimAtFullThrottleUnlessTheAimIsAbeam) {
  struct Case {
    float yaw;  // degrees, the bot's heading
    Vec3 aim;   // world position of its target
    float steer;
    float gas;
  };
  const float s = 3.0f / std::sqrt(109.0f);
  const Case cases[] = {
      {0, {3, 0, 10}, s, 1},       // ahead, to the right
      {0, {-3, 0, -10}, -s, 1},    // behind, to the left: still full throttle
      {0, {0, 40, 10}, 0, 1},      // straight ahead; the aim's height does not count
      {0, {10, 0, 0}, 1, 0},       // exactly abeam: no gas
      {90, {10, 0, -3}, s, 1},     // facing +x, whose right is -z
  };
  for (const Case& c : cases) {
    Derby d;
    CarControl& bot = d.Car("bot", {});
    bot.transform().SetEulerAngles({0, c.yaw, 0});
    CarControl& other = d.Car("other", c.aim);
    bot.target = {&other.gameObject()};
    d.Frame();
    CarController& car = *bot.GetComponent<CarController>();
    EXPECT_NEAR(car.steerInput, c.steer, 1e-4f) << c.aim.x << "," << c.aim.z << " at yaw " << c.yaw;
    EXPECT_NEAR(bot.inputSteer, c.steer, 1e-4f) << c.aim.x << "," << c.aim.z << " at yaw " << c.yaw;
    EXPECT_FLOAT_EQ(car.gasInput, c.gas) << c.aim.x << "," << c.aim.z << " at yaw " << c.yaw;
    EXPECT_EQ(bot.currentWaypoint, 0) << "an aim 10 m away is not reached";
  }
}

// Out of derby mode a car follows its list in order, moving on within 1 m of each entry and
// counting a lap when it wraps round; the player's car does too, without being steered.
TEST(CarControl, WaypointModeFollowsTheListInOrderAndCountsLaps) {
  for (bool human : {false, true}) {
    Derby d;
    CarControl& car = d.Car("car", {}, human);
    car.randomTargets = false;
    std::vector<GameObject*> wps;
    for (Vec3 p : {Vec3{0, 0, 20}, Vec3{20, 0, 20}, Vec3{20, 0, 0}}) {
      GameObject& w = d.world.CreateObject("wp");
      w.transform().SetPosition(p);
      wps.push_back(&w);
      car.target.emplace_back(&w);
    }
    const int lapsBefore = d.world.service<CarControl::Shared>().lap;
    d.Frame();
    EXPECT_EQ(car.currentWaypoint, 0) << "20 m from the first entry";
    if (!human) {
      EXPECT_NEAR(car.GetComponent<CarController>()->steerInput, 0, 1e-5f);
    }
    for (int i = 0; i < 3; ++i) {
      car.transform().SetPosition(wps[static_cast<size_t>(i)]->transform().position() + Vec3{0.5f, 3, 0});
      d.Frame();
      EXPECT_EQ(car.currentWaypoint, (i + 1) % 3) << "at entry " << i << (human ? " (player)" : "");
    }
    EXPECT_EQ(d.world.service<CarControl::Shared>().lap, lapsBefore + 1);
  }
}

TEST(CarControl, ReachedAimRedrawsAtMostEightTimesThenDrivesAtADeadCar) {
  Derby d;
  CarControl& bot = d.Car("bot", {});
  std::vector<CarControl*> dead;
  for (int i = 0; i < 4; ++i) {
    CarControl& c = d.Car("dead" + std::to_string(i), {0, 0, 1});  // within 5: the aim is reached
    c.isAlife = false;
    bot.target.emplace_back(&c.gameObject());
  }
  Random probe = d.world.random();
  d.Frame();
  // One draw plus eight redraws: the generator moved by exactly nine draws this step.
  for (int i = 0; i < 9; ++i) probe.Range(0, 4);
  EXPECT_EQ(d.world.random().NextU32(), probe.NextU32());
  EXPECT_GE(bot.currentWaypoint, 0);
  EXPECT_LT(bot.currentWaypoint, 4);
}

// An arena thinned to three cars switches two off: a bot aiming at one of them (its first aim
// is drawn before the thinning) picks a car that plays at once, far away as that car may be,
// and a redraw never settles on a switched-off car while a playing one is in the list.
TEST(CarControl, ABotAimingAtASwitchedOffCarPicksOneThatPlaysAtOnce) {
  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE(start);
    Derby d;
    CarControl& bot = d.Car("bot", {});
    CarControl& off1 = d.Car("off1", {0, 0, 40});
    CarControl& player = d.Car("player", {0, 0, -60}, true);
    CarControl& off2 = d.Car("off2", {40, 0, 0});
    off1.gameObject().SetActive(false);
    off2.gameObject().SetActive(false);
    bot.target = {&off1.gameObject(), &player.gameObject(), &off2.gameObject()};
    bot.currentWaypoint = start;
    d.Frame();
    EXPECT_EQ(bot.currentWaypoint, 1);
    EXPECT_LT(d.world.service<CarControl::Shared>().RelativeWaypointPosition.z, 0) << "aims at the player behind";
  }
}

TEST(CarControl, GameModeOneSendsEveryReachedAimBackToThePlayer) {
  Derby d;
  d.world.service<Prefs>().SetInt(keys::kGameMode, 1);
  CarControl& player = d.Car("player", {0, 0, 2}, true);
  CarControl& bot = d.Car("bot", {});
  CarControl& other = d.Car("other", {0, 0, 3});
  bot.target = {&player.gameObject(), &other.gameObject(), &player.gameObject()};
  for (int i = 0; i < 20; ++i) {
    bot.currentWaypoint = 1;
    d.Frame();
    EXPECT_EQ(bot.currentWaypoint, 0);
  }
}

TEST(CarControl, AStandingBotBacksOffAfterThreeSecondsForThreeSeconds) {
  Derby d;
  CarControl& bot = d.Car("bot", {});
  CarController& car = *bot.GetComponent<CarController>();
  d.Simulate(3.0f);
  EXPECT_FALSE(bot.isRear) << "standing since the first step: not yet more than 3 s";
  d.Simulate(0.1f);
  EXPECT_TRUE(bot.isRear);
  EXPECT_FLOAT_EQ(car.brakeInput, 1);
  EXPECT_FLOAT_EQ(car.gasInput, 0);
  float steer = car.steerInput;
  EXPECT_TRUE(steer == -1 || steer == 0 || steer == 1);
  d.Simulate(2.9f);
  EXPECT_TRUE(bot.isRear);
  d.Simulate(0.2f);
  EXPECT_FALSE(bot.isRear);
  EXPECT_FLOAT_EQ(car.brakeInput, 0);
}

TEST(CarControl, BillboardFollowsHitPointsAndTurnsYellowThenRed) {
  Derby d;
  d.world.CreateObject("Camera");  // found by name when the car is made
  CarControl& bot = d.Car("bot", {5, 0, 5});
  GameObject& bar = d.world.CreateObject("bot1health");
  bar.AddComponent<MeshFilter>();
  auto& r = bar.AddComponent<MeshRenderer>();
  r.SetSharedMaterial(std::make_shared<Material>("standard"));
  r.sharedMaterial()->SetColor(Color::Green());
  bot.carHealth = &bar;
  struct Case {
    float hp;
    Color colour;
  };
  const Case cases[] = {{800, Color::Green()}, {499, Color::Yellow()}, {700, Color::Yellow()}, {150, Color::Red()}};
  for (const Case& c : cases) {
    bot.hitPoints = c.hp;
    d.Frame();
    EXPECT_NEAR(bar.transform().localScale().x, c.hp / 1000.0f, 1e-5);
    EXPECT_EQ(r.material()->color(), c.colour) << c.hp << " (no colour is ever set back)";
  }
  EXPECT_NEAR(bar.transform().position().y, 1.0f, 1e-5);
  // It turns to the scene's camera wherever that is.
  for (Vec3 cam : {Vec3{5, 3, -20}, Vec3{-30, 10, 5}}) {
    d.Find("Camera").transform().SetPosition(cam);
    d.Frame();
    Vec3 toCamera = (cam - bar.transform().position()).Normalized();
    EXPECT_GT(Vec3::Dot(bar.transform().forward(), toCamera), 0.9999f) << cam.x << "," << cam.z;
  }
  bot.hitPoints = -10;
  d.Simulate(0.1f);
  EXPECT_NEAR(bar.transform().localScale().x, -0.001f, 1e-6) << "a dead bot's bar points the other way";
}

// The billboard floats over the roof of the car's body, whatever the body's height, and a
// dented or tilted roof later does not move it.
TEST(CarControl, BillboardSitsAboveTheRoofOfTheCarsBody) {
  struct Case {
    float bodyY, halfHeight;  // the body mesh's object height and its bounds' half height
  };
  for (const Case& c : {Case{0.5f, 0.6f}, Case{0.3f, 1.4f}}) {
    Derby d;
    CarControl& bot = d.Car("bot", {5, 0, 5});
    GameObject& body = d.world.CreateObject("body");
    body.transform().SetParent(&bot.transform());
    body.transform().SetLocalPosition({0, c.bodyY, 0});
    auto mesh = std::make_shared<Mesh>();
    mesh->SetBounds({{0, c.halfHeight, 0}, {1, c.halfHeight, 2}});
    body.AddComponent<MeshFilter>().SetSharedMesh(mesh);
    GameObject& bar = d.world.CreateObject("bot1health");
    bot.carHealth = &bar;
    d.Frame();
    const float roof = bot.transform().position().y + c.bodyY + 2 * c.halfHeight;
    EXPECT_NEAR(bar.transform().position().y, roof + CarControl::kBillboardOverRoof, 1e-4) << c.halfHeight;
    mesh->SetBounds({{0, 0.1f, 0}, {1, 0.1f, 2}});  // flattened by a dent
    d.Frame();
    EXPECT_NEAR(bar.transform().position().y, roof + CarControl::kBillboardOverRoof, 0.05f) << "measured once";
  }
}

}  // namespace
}  // namespace dw
