/*
 * Checks how a car's state travels from its owner to a copy on another device. The owner's view
 * writes controls, pose, velocity, name and hit points into bytes; the copy's view reads them into
 * the network component, and the next fixed step hands them to the copy's car. Tests feed the copy
 * either from a real owner or from a Msg, which builds the same stream by hand with values an
 * owner would not send. A refused message is counted and leaves the copy as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "TestWorld.h"
#include "game/PrefKeys.h"
#include "play/CarControl.h"
#include "play/Kest_QuarnNetwork.h"
#include "platform/core/Application.h"
#include "platform/net/NetView.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Camera.h"
#include "platform/vehicles/CarCameraRig.h"
#include "platform/vehicles/CarController.h"

namespace dw {
namespace {

using test::TestWorld;

// What an owner sends, written in the stream's order so a test can send any message it likes.
struct Msg {
  // The defaults make a message that a copy accepts, so a test can change one field and see that
  // field judged alone.
  float gas = 0.25f;
  int gear = 2;
  int direction = 1;
  int indicators = 0;
  Vec3 pos;
  Quat rot = Quat::Identity();
  Vec3 vel;
  std::string name = "Ann";
  float hp = 1000;
  std::vector<uint8_t> Bytes() const {
    NetStream s;
    s.SendNext(gas);
    // These six floats stay zero in the tests, but they must be sent: values are read by position,
    // and leaving one out would shift all that follow.
    for (int i = 0; i < 6; ++i) s.SendNext(0.0f);
    s.SendNext(static_cast<int32_t>(gear));
    s.SendNext(static_cast<int32_t>(direction));
    s.SendNext(false);
    s.SendNext(false);
    s.SendNext(1.0f);
    s.SendNext(true);
    s.SendNext(false);
    s.SendNext(false);
    s.SendNext(static_cast<int32_t>(indicators));
    s.SendNext(pos);
    s.SendNext(rot);
    s.SendNext(vel);
    s.SendNext(std::string_view(name));
    s.SendNext(hp);
    return s.bytes();
  }
};

// A networked scene: the store says multiplayer, a camera, and cars built as a networked
// instantiate builds them (the view's id and owner set before the components wake).
struct NetScene : TestWorld {
  explicit NetScene(bool multiplayer = true) {
    // With false the key is left absent, not set to 0, so the empty-store test starts from a store
    // without it.
    if (multiplayer) world.service<Prefs>().SetInt(keys::kIsMultiplayer, 1);
    GameObject& cam = world.CreateObject("Camera");
    cam.AddComponent<Camera>();
  }
  // Plain pointers into the world, so a Car must not be used after its NetScene is gone.
  struct Car {
    GameObject* object;
    CarController* controller;
    CarControl* control;
    Kest_QuarnNetwork* net;
    NetView* view;
  };
  Car Make(uint32_t viewId, bool mine, Vec3 pos = {}, bool withBody = false) {
    GameObject& g = world.CreateObject("carJeep");
    g.transform().SetPosition(pos);
    if (withBody) g.AddComponent<Rigidbody>().SetUseGravity(false);
    world.CreateObject("rig", &g.transform()).AddComponent<CarCameraRig>();
    auto& v = g.AddComponent<NetView>();
    // A car of this device gets slot 0 and any other slot 1, which fits the ids the tests pass:
    // 1001 for the owner, 2001 for the copy.
    v.Assign(viewId, mine ? 0 : 1, mine);
    auto& c = g.AddComponent<CarController>();
    auto& cc = g.AddComponent<CarControl>();
    cc.human = true;
    cc.hitPoints = 1000;
    auto& n = g.AddComponent<Kest_QuarnNetwork>();
    return {&g, &c, &cc, &n, &v};
  }
  // One fixed step of 0.02 s.
  void Step() { Frame(0.02f); }
};

TEST(Kest_QuarnNetwork, OwnerDrivesAndCopyFollowsFromItsFirstStep) {
  NetScene s;
  auto owner = s.Make(1001, true);
  auto copy = s.Make(2001, false);
  EXPECT_TRUE(owner.controller->canControl);
  EXPECT_FALSE(owner.controller->externalController);
  EXPECT_FALSE(copy.controller->canControl);
  EXPECT_TRUE(owner.object->transform().Find("rig")->gameObject().activeSelf());
  EXPECT_FALSE(copy.object->transform().Find("rig")->gameObject().activeSelf());
  EXPECT_TRUE(copy.object->activeSelf());
  s.Step();  // no message yet
  EXPECT_TRUE(copy.controller->externalController);
  EXPECT_FALSE(owner.controller->externalController);
}

TEST(Kest_QuarnNetwork, WhatTheOwnerWritesTheCopyReadsBack) {
  NetScene s;
  auto owner = s.Make(1001, true, {3, 0, 4});
  auto copy = s.Make(2001, false, {3, 0, 4});
  owner.controller->gasInput = 0.7f;
  owner.controller->steerInput = -0.4f;
  owner.controller->currentGear = 3;
  owner.controller->direction = -1;
  owner.controller->highBeamHeadLightsOn = true;
  owner.controller->indicatorsOn = IndicatorsOn::Right;
  owner.control->hitPoints = 640;
  owner.object->transform().SetRotation(Quat::Euler(0, 30, 0));
  s.world.service<Prefs>().SetString(keys::kPlayerName, "Bea");
  // The component took its name when the car was made, before the store said Bea, so the field is
  // set by hand as well.
  owner.net->playerName = "Bea";
  copy.view->Read(owner.view->Write());
  ASSERT_TRUE(copy.net->gotMessage());
  EXPECT_EQ(copy.net->rejectedMessages(), 0);
  EXPECT_FLOAT_EQ(copy.net->received.gasInput, 0.7f);
  EXPECT_FLOAT_EQ(copy.net->received.steerInput, -0.4f);
  EXPECT_EQ(copy.net->received.currentGear, 3);
  EXPECT_EQ(copy.net->received.direction, -1);
  EXPECT_TRUE(copy.net->received.highBeamHeadLightsOn);
  EXPECT_EQ(copy.net->received.indicatorsOn, IndicatorsOn::Right);
  EXPECT_EQ(copy.net->correctPlayerPos, (Vec3{3, 0, 4}));
  EXPECT_NEAR(Quat::Angle(copy.net->correctPlayerRot, Quat::Euler(0, 30, 0)), 0, 1e-3);
  EXPECT_EQ(copy.net->playerName, "Bea");
  EXPECT_FLOAT_EQ(copy.net->hitPoints, 640);
  // Reading a message fills the network component alone; the controller and the hit points change
  // in this step.
  s.Step();
  EXPECT_FLOAT_EQ(copy.controller->gasInput, 0.7f);
  EXPECT_EQ(copy.controller->indicatorsOn, IndicatorsOn::Right);
  EXPECT_FLOAT_EQ(copy.control->hitPoints, 640);
}

TEST(Kest_QuarnNetwork, FiveUnitsOffSnapsWithTheReceivedRotationCloserGlides) {
  struct Case {
    float gap;
    bool snaps;
  };
  // The rows sit on both sides of the limit, and 5.0 itself already snaps.
  for (const Case c : {Case{4.99f, false}, Case{5.0f, true}, Case{12.0f, true}}) {
    NetScene s;
    auto copy = s.Make(2001, false);
    Msg m;
    m.pos = {c.gap, 0, 0};
    m.rot = Quat::Euler(0, 90, 0);
    copy.view->Read(m.Bytes());
    s.Step();
    const Vec3 p = copy.object->transform().position();
    const float angle = Quat::Angle(copy.object->transform().rotation(), m.rot);
    if (c.snaps) {
      EXPECT_NEAR(p.x, c.gap, 1e-4) << c.gap;
      EXPECT_NEAR(angle, 0, 0.1) << c.gap;
    } else {
      // One step closes fixed step x 5 of the gap, and of the turn.
      EXPECT_NEAR(p.x, c.gap * 0.02f * 5, 1e-3) << c.gap;
      // A tenth of the 90 degree turn is 9, which leaves about 81. The position likewise moves
      // 4.99 x 0.1, about 0.5.
      EXPECT_GT(angle, 80) << c.gap;
    }
  }
}

TEST(Kest_QuarnNetwork, PredictionRunsOnTheLastVelocityForHalfASecondThenStops) {
  NetScene s;
  auto copy = s.Make(2001, false);
  Msg m;
  m.vel = {20, 0, 0};
  copy.view->Read(m.Bytes());
  // After 0.2 s the predicted place is 20 x 0.2 = 4 units ahead, but the copy glides after it and
  // trails, so the test asks for no more than 0.5.
  s.Simulate(0.2f);
  EXPECT_GT(copy.object->transform().position().x, 0.5f) << "the copy moves on between messages";
  // Prediction stops half a second after the message, at 20 x 0.5 = 10 units. The remaining 2.7 s
  // are about 135 steps, each closing a tenth of the gap, so the lag is gone by the time it is
  // measured.
  s.Simulate(3.0f);
  // The owner went silent: the copy settles at half a second of travel and never snaps on.
  EXPECT_NEAR(copy.object->transform().position().x, 20 * Kest_QuarnNetwork::kPredictionLimit, 0.05f);
}

TEST(Kest_QuarnNetwork, TheOwnersHitPointsDecideOnTheCopy) {
  NetScene s;
  auto copy = s.Make(2001, false);
  Msg m;
  m.hp = 800;
  copy.view->Read(m.Bytes());
  Collision hit;
  hit.relativeVelocity = {0, 0, 30};
  hit.contacts.push_back({copy.object->transform().TransformPoint({0, 0, 40}), {0, 0, 1}, 0, nullptr, nullptr});
  copy.control->OnCollisionEnter(hit);  // 570 by this device's reckoning: enough to kill it
  EXPECT_FLOAT_EQ(copy.control->hitPoints, 1000) << "a copy takes no loss computed here";
  s.Step();
  EXPECT_FLOAT_EQ(copy.control->hitPoints, 800);
  EXPECT_TRUE(copy.control->isAlife);

  // The owner's own car still pays for its hits.
  auto owner = s.Make(1001, true);
  // The contact point was worked out from the copy's transform; both cars stand unturned at the
  // origin, so it fits the owner too.
  owner.control->OnCollisionEnter(hit);
  EXPECT_LT(owner.control->hitPoints, 1000);
}

TEST(Kest_QuarnNetwork, ACopyDiesWithItsOwnerAndRevivesWhenTheOwnerRespawns) {
  NetScene s;
  auto copy = s.Make(2001, false);
  GameObject& fire = s.world.CreateObject("fire", &copy.object->transform());
  copy.control->fire = &fire;
  Msg m;
  m.hp = -1;
  copy.view->Read(m.Bytes());
  // Two steps leave room for one to hand over the -1 and the next to act on it, whichever of the
  // two components runs first.
  s.Step();
  s.Step();
  EXPECT_FALSE(copy.control->isAlife);
  EXPECT_TRUE(fire.activeSelf());
  m.hp = 1000;
  copy.view->Read(m.Bytes());
  s.Step();
  EXPECT_TRUE(copy.control->isAlife);
  EXPECT_FALSE(fire.activeSelf());
  EXPECT_FLOAT_EQ(copy.control->hitPoints, 1000);
}

TEST(Kest_QuarnNetwork, APausedOwnerSendsNoVelocityAndAWreckSendsMinusOne) {
  NetScene s;
  auto owner = s.Make(1001, true, {}, true);
  auto copy = s.Make(2001, false);
  owner.object->GetComponent<Rigidbody>()->SetVelocity({12, 0, 0});
  copy.view->Read(owner.view->Write());
  EXPECT_FLOAT_EQ(copy.net->currentVelocity.x, 12);
  // No step runs in between, so the body still moves at 12; the zero comes from the writing side.
  s.world.time().timeScale = 0;
  copy.view->Read(owner.view->Write());
  EXPECT_FLOAT_EQ(copy.net->currentVelocity.x, 0) << "a paused game stands still for everyone";
  s.world.time().timeScale = 1;

  // A hard hit takes the owner far below zero before its next step marks it dead at -1.
  owner.control->hitPoints = -370;
  copy.view->Read(owner.view->Write());
  EXPECT_EQ(copy.net->rejectedMessages(), 0) << "the message that says the car died is not refused";
  EXPECT_FLOAT_EQ(copy.net->hitPoints, -1);
}

TEST(Kest_QuarnNetwork, NameTagSitsAboveTheCarAndNotBehindTheCamera) {
  NetScene s;
  Camera& cam = *s.Find("Camera").GetComponent<Camera>();
  const float h = static_cast<float>(cam.targetHeight());
  const float w = static_cast<float>(cam.targetWidth());
  // The camera looks along +z from the origin.
  auto ahead = Kest_QuarnNetwork::NameTagRect(cam, {0, -1, 10}, h);
  ASSERT_TRUE(ahead.has_value());
  // The car is one unit below the view axis, yet the tag hangs from the centre of the screen, so
  // its anchor is one unit above the car. The rect is centred in x, w / 2 less half of 200, and
  // lifted by its full height of 20.
  EXPECT_NEAR(ahead->x, w / 2 - 100, 0.5f);
  EXPECT_NEAR(ahead->y, h / 2 - 20, 0.5f);
  EXPECT_FLOAT_EQ(ahead->width, 200);
  EXPECT_FLOAT_EQ(ahead->height, 20);
  // A point behind the camera would still project to a place on the screen, so the answer must be
  // no rect at all.
  EXPECT_FALSE(Kest_QuarnNetwork::NameTagRect(cam, {0, -1, -10}, h).has_value());
}

TEST(Kest_QuarnNetwork, AnEmptyStoreNamesThePlayerPlayer1) {
  for (bool multiplayer : {false, true}) {
    NetScene s(multiplayer);
    Prefs& prefs = s.world.service<Prefs>();
    EXPECT_FALSE(prefs.HasKey(keys::kPlayerName));
    auto car = s.Make(1001, true);
    EXPECT_EQ(car.net->playerName, "Player1");
    // The default name is also written back to the store, so later readers find the same one.
    EXPECT_EQ(prefs.GetString(keys::kPlayerName), "Player1");
    EXPECT_EQ(prefs.HasKey(keys::kIsMultiplayer), true);
  }
}

TEST(Kest_QuarnNetwork, CarsFromOneTemplateGetDistinctNamesInMultiplayerOnly) {
  NetScene s;
  auto a = s.Make(1001, true);
  auto b = s.Make(2001, false);
  EXPECT_EQ(a.object->name, "carJeep1001");
  EXPECT_EQ(b.object->name, "carJeep2001");
  NetScene single(false);
  auto c = single.Make(1001, true);
  EXPECT_EQ(c.object->name, "carJeep");
  EXPECT_TRUE(c.controller->canControl);
}

TEST(Kest_QuarnNetwork, AMessageWithAnImpossibleValueIsDroppedAndCounted) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    Msg m;
  };
  // Each message breaks one rule, mostly by a little: 4097 against an edge of 4096, 201 against
  // 200 m/s, 17 characters against 16. A check that is loosened or lost then fails under its own
  // label.
  Msg nanPose, far, fast, skew, indicators, direction, gear, hpHigh, hpLow, longName, ctrlName, nanHp;
  nanPose.pos = {nan, 0, 0};
  far.pos = {0, 0, 4097};
  fast.vel = {0, 201, 0};
  skew.rot = {0, 0, 0, 2};
  indicators.indicators = 4;
  direction.direction = 0;
  gear.gear = -3;
  hpHigh.hp = 1000.5f;
  hpLow.hp = -2;
  longName.name = std::string(17, 'a');
  ctrlName.name = "Ann\n";
  nanHp.hp = nan;
  const Case cases[] = {{"NaN pose", nanPose},       {"beyond the world", far},    {"201 m/s", fast},
                        {"rotation of length 2", skew}, {"indicators 4", indicators}, {"direction 0", direction},
                        {"gear -3", gear},            {"1000.5 hit points", hpHigh}, {"-2 hit points", hpLow},
                        {"17-character name", longName}, {"name with a newline", ctrlName},
                        {"NaN hit points", nanHp}};
  for (const Case& c : cases) {
    // A new scene for each row keeps the count of refused messages at exactly 1.
    NetScene s;
    auto copy = s.Make(2001, false, {1, 2, 3});
    copy.view->Read(c.m.Bytes());
    s.Step();
    EXPECT_EQ(copy.net->rejectedMessages(), 1) << c.what;
    EXPECT_FALSE(copy.net->gotMessage()) << c.what;
    const Vec3 p = copy.object->transform().position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.what;
    EXPECT_FLOAT_EQ(copy.control->hitPoints, 1000) << c.what;
  }
  // The limits themselves are fine: 16 characters of UTF-8, 200 m/s, the world's edge.
  NetScene s;
  auto copy = s.Make(2001, false);
  Msg edge;
  // Sixteen characters but 32 bytes, as each takes two in UTF-8, so the limit must count
  // characters.
  edge.name = "ÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄ";
  edge.vel = {0, 0, 200};
  edge.pos = {4096, 0, -4096};
  edge.hp = -1;
  copy.view->Read(edge.Bytes());
  EXPECT_EQ(copy.net->rejectedMessages(), 0);
  EXPECT_EQ(copy.net->playerName, edge.name);
}

TEST(Kest_QuarnNetwork, ATruncatedOrRetypedMessageIsDropped) {
  NetScene s;
  auto copy = s.Make(2001, false);
  std::vector<uint8_t> bytes = Msg{}.Bytes();
  // The last value is the four-byte hit points, so the cut leaves it incomplete while all before
  // it is whole. The message is still dropped entirely.
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 3);
  copy.view->Read(cut);
  std::vector<uint8_t> retyped = bytes;
  // The first byte is the type tag of the first value; its payload and the length stay the same,
  // so the tag alone gives it away.
  retyped[0] = 2;  // the gas input claims to be an int
  copy.view->Read(retyped);
  EXPECT_EQ(copy.net->rejectedMessages(), 2);
  EXPECT_FALSE(copy.net->gotMessage());
}

}  // namespace
}  // namespace dw
