// The police car on a flat fixture: its grip at the thresholds, the chase's choice of
// checkpoint and its end, the shared wanted stars and the money they pay, damage and the touch
// by collision, and a touched car that drives its route until the chase is lost.
#include <gtest/gtest.h>

#include <cmath>

#include "PoliceFixture.h"
#include "game/PrefKeys.h"
#include "platform/core/Application.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/prefs/Prefs.h"
#include "vehicle/destroySkidmark.h"

namespace dw {
namespace {

using test::PoliceWorld;

// The rows fit two separate rules. With no throttle, a speed figure under 5 in size gives the
// sideways curve 1500, and a sqrvelz under 1 gives the forward curve 2500. Otherwise sideways is
// 300 less sqrVelx and forward is 300 less three times sqrvelz, neither going under 100: a sqrvelz
// of 50 gives 300 - 150 = 150, while a sqrVelx of 250 would give 50 and stops at 100.
TEST(policeCarScript, GripAtTheThresholds) {
  struct Case {
    const char* what;
    float speedFigure, sqrvelz, sqrVelx, throttle;
    float sideExt, sideAsym, fwdExt, fwdAsym;
  };
  const Case cases[] = {
      {"standing, no throttle: holds fast", 0, 0, 0, 0, 1500, 750, 2500, 1250},
      {"just under 5 and under 1 m²/s²", 4.99f, 0.99f, 0, 0, 1500, 750, 2500, 1250},
      {"reversing slowly counts by its size", -4.99f, 0.99f, 0, 0, 1500, 750, 2500, 1250},
      {"speed figure 5: sideways by the slide", 5, 0.99f, 0, 0, 300, 150, 2500, 1250},
      {"1 m²/s² forward: forward by the speed", 4.99f, 1, 0, 0, 1500, 750, 297, 148.5f},
      {"throttle at a standstill", 0, 0, 0, 1, 300, 150, 300, 150},
      {"braking at a standstill", 0, 0, 0, -1, 300, 150, 300, 150},
      {"50 m²/s² forward", 30, 50, 0, 1, 300, 150, 150, 75},
      {"forward floor", 60, 100, 0, 1, 300, 150, 100, 50},
      {"150 m²/s² sideways", 30, 10, 150, 1, 150, 75, 270, 135},
      {"sideways floor", 30, 10, 250, 1, 100, 50, 270, 135},
      {"sliding past the ceiling", 30, 10, 400, 1, 100, 50, 270, 135},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A bare component without a world is enough, because SetGrip works from the four figures set
    // by hand and the curves that SetupWheelFrictionCurve has prepared, so that call has to come
    // first.
    policeCarScript p;
    p.SetupWheelFrictionCurve();
    p.carSpeedKPH = c.speedFigure, p.sqrvelz = c.sqrvelz, p.sqrVelx = c.sqrVelx, p.inputTorque = c.throttle;
    p.SetGrip();
    EXPECT_FLOAT_EQ(p.wfcS.extremumValue, c.sideExt);
    EXPECT_FLOAT_EQ(p.wfcS.asymptoteValue, c.sideAsym);
    EXPECT_FLOAT_EQ(p.wfcF.extremumValue, c.fwdExt);
    EXPECT_FLOAT_EQ(p.wfcF.asymptoteValue, c.fwdAsym);
    // Slips and stiffnesses stay as set at start.
    EXPECT_FLOAT_EQ(p.wfcF.stiffness, 0.99f);
    EXPECT_FLOAT_EQ(p.wfcS.stiffness, 1);
    EXPECT_FLOAT_EQ(p.wfcF.extremumSlip, 1);
    EXPECT_FLOAT_EQ(p.wfcS.asymptoteSlip, 2);
  }
}

TEST(policeCarScript, AnIdleCarStandsStillAndGivesItsWheelsTheStandingGrip) {
  PoliceWorld w;
  w.Simulate(2);
  EXPECT_LT(Vec3::Distance(w.position(), {0, 0, 0}), 0.2f);
  EXPECT_FALSE(w.sirenOn());
  EXPECT_EQ(w.litStars(), 0);
  EXPECT_EQ(w.car->target.size(), test::StraightRoute().size()) << "the route, copied whole";
  // The grip has to reach the wheel colliders themselves, so the curves are read from them and not
  // from the script.
  for (const auto& wheel : w.car->wColAll) {
    EXPECT_FLOAT_EQ(wheel->forwardFriction.extremumValue, 2500);
    EXPECT_FLOAT_EQ(wheel->sidewaysFriction.extremumValue, 1500);
    EXPECT_FLOAT_EQ(wheel->forwardFriction.stiffness, 0.99f);
  }
}

TEST(policeCarScript, TheChaseChoosesItsCheckpoint) {
  // The straight route: entry 0 at (150, 0, 70), entries 1 .. 9 at z = 70, 62, ... 6, entry 10
  // at z = -10.
  struct Case {
    const char* what;
    bool chasing;
    int from;
    Vec3 car;
    int to;
    bool stillChasing;
  };
  // From the origin entry 9 is 6 m off and entry 10 is 10 m off, the first place along the route
  // where the distance grows, so the touch joins at 9. At z = 12 entry 8 is only 2 m away, yet the
  // car keeps entry 9, 6 m off. From (60, 0, 40) entry 9 is about 69 m off, so the checkpoint is
  // chosen anew. At z = 10 entries 8 and 9 are both 4 m off and the lower index wins.
  const Case cases[] = {
      {"a touch joins the route at the first entry nearer than the next", false, 0, {0, 0, 0}, 9, true},
      {"within 5 m: on to the entry below", true, 9, {0, 0, 2}, 8, true},
      {"between 5 and 15 m: keeps its entry", true, 9, {0, 0, 12}, 9, true},
      {"entry 1 reached: entry 0 next", true, 1, {0, 0, 67}, 0, true},
      {"off the route: the nearest entry below the last", true, 9, {60, 0, 40}, 5, true},
      {"off the route, equally near two: the first", true, 3, {0, 0, 10}, 8, true},
      {"more than 100 m from every entry: the chase is lost", true, 9, {300, 0, 300}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PoliceWorld w;
    w.Frame();
    w.car->transform().SetPosition(c.car);
    w.car->isChaseTriggerTouch = true;
    w.car->isChaseEnabled = c.chasing;
    // Rows that begin in mid-chase skip the touch that would have started the siren, so it is
    // switched on by hand. The joining row leaves it off, and isChase has to start it.
    if (c.chasing && c.from != 0) w.car->siren->SetActive(true);
    w.car->currentWaypoint = c.from;
    w.car->isChase();
    EXPECT_EQ(w.car->currentWaypoint, c.to);
    EXPECT_EQ(w.car->isChaseEnabled, c.stillChasing);
    EXPECT_EQ(w.sirenOn(), c.stillChasing);
  }
}

TEST(policeCarScript, ATouchFarFromTheRouteStartsAtTheNearestEntry) {
  // Distances fall all along the route, so no entry is nearer than the next: the chase goes on
  // from entry 0, 22 m off, and takes the nearest of the entries below the last.
  PoliceWorld w({{0, 0, 40}, {0, 0, 30}, {0, 0, 20}});
  w.Frame();
  w.car->transform().SetPosition({0, 0, 18});
  w.car->isChaseTriggerTouch = true;
  w.car->isChase();
  EXPECT_TRUE(w.car->isChaseEnabled);
  // The distances are 22, 12 and 2 m. Entry 2 is the nearest but also the last, so the search
  // leaves it out and takes entry 1.
  EXPECT_EQ(w.car->currentWaypoint, 1);
  EXPECT_EQ(w.litStars(), 1) << "no early end of the frame: the star lights at once";
}

TEST(policeCarScript, StarsLightOncePerChaseAndGoOutHighestFirst) {
  PoliceWorld w(test::StraightRoute(), "", 2);
  w.Frame();
  // Both cars draw on the same stars, so two chases light 1 and 2. The star needs a second call
  // because the call that joins the route ends before it gets that far.
  for (policeCarScript* p : w.police) {
    p->isChaseTriggerTouch = true;
    p->isChase();  // starts the chase
    p->isChase();  // lights its star
    p->isChase();  // and no second one
  }
  EXPECT_EQ(w.litStars(), 2);
  EXPECT_TRUE(w.star(1)->gameObject().activeSelf());
  EXPECT_TRUE(w.star(2)->gameObject().activeSelf());
  // The first car's chase is lost first: the highest star goes out, not its own.
  w.police[0]->transform().SetPosition({500, 0, 500});
  // The new position is hundreds of metres from the whole route, so one call ends the chase. The
  // stars act as a count of chases, not as marks of particular cars.
  w.police[0]->isChase();
  EXPECT_FALSE(w.police[0]->isChaseEnabled);
  EXPECT_TRUE(w.star(1)->gameObject().activeSelf());
  EXPECT_FALSE(w.star(2)->gameObject().activeSelf());
  // Harmless repeats: the end holds until the next touch.
  w.police[0]->isChase();
  EXPECT_EQ(w.litStars(), 1);
  w.police[1]->transform().SetPosition({500, 0, 500});
  w.police[1]->isChase();
  EXPECT_EQ(w.litStars(), 0);
}

TEST(policeCarScript, ASixthChaseWithFiveStarsChangesNoStar) {
  PoliceWorld w;
  w.Frame();
  // The stars are lit directly, with no chase behind them, so the car finds none left to light and
  // isStarEnabled stays false.
  for (int i = 1; i <= 5; ++i) w.star(i)->gameObject().SetActive(true);
  w.car->isChaseTriggerTouch = true;
  w.car->isChase();
  w.car->isChase();
  EXPECT_TRUE(w.car->isChaseEnabled);
  EXPECT_FALSE(w.car->isStarEnabled);
  EXPECT_EQ(w.litStars(), 5);
  w.car->transform().SetPosition({500, 0, 500});
  w.car->isChase();
  EXPECT_FALSE(w.car->isChaseEnabled);
  EXPECT_EQ(w.litStars(), 5) << "its chase lit none, so it puts none out";
}

TEST(policeCarScript, TheLastStarGoingOutPaysInMoneyModeOnly) {
  struct Case {
    const char* what;
    bool moneyMode;
    int paid;
  };
  for (const Case c : {Case{"\"raceIndex\" = 1", true, 100}, Case{"\"raceIndex\" absent", false, 0}}) {
    SCOPED_TRACE(c.what);
    PoliceWorld w;
    Prefs& prefs = w.world.service<Prefs>();
    // Both preferences are written before the first frame, because the text is expected to show
    // the balance, and to be on or off by the mode, as soon as that frame has run.
    prefs.SetInt(keys::kPlayerMoney, 500);
    if (c.moneyMode) prefs.SetInt(keys::kRaceIndex, 1);
    w.Frame();
    ScreenText& text = *w.car->moneyText;
    EXPECT_EQ(text.gameObject().activeSelf(), c.moneyMode);
    if (c.moneyMode) {
      EXPECT_EQ(text.text, "500$");
    }
    w.car->isChaseTriggerTouch = true;
    w.car->isChase();
    w.car->isChase();
    ASSERT_EQ(w.litStars(), 1);
    w.car->transform().SetPosition({500, 0, 500});
    // The first call ends the chase, puts out the one star and, in money mode, raises 500 to 600.
    // A payment on every call would have reached 800.
    for (int i = 0; i < 3; ++i) w.car->isChase();  // the end repeats; the pay does not
    EXPECT_EQ(w.litStars(), 0);
    EXPECT_EQ(prefs.GetInt(keys::kPlayerMoney), 500 + c.paid);
    if (c.moneyMode) {
      EXPECT_EQ(text.text, "600$");
    }
  }
}

TEST(policeCarScript, TheMoneyTextSitsByTheScreenSize) {
  PoliceWorld w;
  auto& app = w.world.service<Application>();
  // Odd sizes show the rounding: 1001 / 8 is cut to 125, whereas 641 / 2.5 keeps its fraction,
  // 256.4. They are set before the first frame because the layout is checked right after it.
  app.screenWidth = 1001, app.screenHeight = 641;
  w.Frame();
  const ScreenText& text = *w.car->moneyText;
  EXPECT_FLOAT_EQ(text.pixelOffset.x, 125);  // 1001 / 8 in whole pixels
  EXPECT_FLOAT_EQ(text.pixelOffset.y, -641 / 2.5f);
  EXPECT_EQ(text.fontSize, 64);
  EXPECT_FALSE(text.gameObject().activeSelf());
}

TEST(policeCarScript, CollisionsCostHitPointsByWhereTheyLand) {
  struct Case {
    const char* what;
    float speed;
    std::vector<Vec3> contacts;  // in the car's frame
    bool player;
    float loss;
    int sparks;
  };
  // The losses fit 10 × (2 - z), with z the contact's place along the car: z = -2 costs 40, z = 1
  // costs 10 and z = 2 nothing. Speed is a gate, passed above 2 m/s, and does not scale the loss.
  // A contact at y = -0.5 gives neither loss nor sparks, while y = 0 still counts.
  const Case cases[] = {
      {"2 m/s exactly: nothing", 2.0f, {{0, 0.5f, -2}}, true, 0, 0},
      {"2.1 m/s under the body: nothing, but the player touched it", 2.1f, {{0, -0.5f, -2}}, true, 0, 0},
      {"at the tail: 40", 2.1f, {{0, 0, -2}}, false, 40, 1},
      {"2 m ahead of the origin: nothing lost, still sparks", 5, {{0, 0.2f, 2}}, false, 0, 1},
      {"the last contact counts", 5, {{0, 0, -2}, {0, 0.3f, 1}}, false, 10, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both boxes stand about 70 m from the car, so the collision built by hand below is the one it
    // receives.
    PoliceWorld w(test::StraightRoute(),
                  R"({ "name": "player", "tag": "Player", "position": [50, 1, 50], "components": [ { "type": "BoxCollider" } ] },
                     { "name": "wall", "position": [-50, 1, 50], "components": [ { "type": "BoxCollider" } ] })");
    w.Frame();
    Collision hit;
    hit.relativeVelocity = {0, 0, c.speed};
    hit.collider = w.Find(c.player ? "player" : "wall").GetComponent<Collider>();
    // Contact points are handed over in world space, so the table's points go through the car's
    // transform first.
    for (Vec3 p : c.contacts) hit.contacts.push_back({w.car->transform().TransformPoint(p), {0, 0, 1}, 0, nullptr, hit.collider});
    const float before = w.car->hitPoints;
    w.car->OnCollisionEnter(hit);
    EXPECT_NEAR(before - w.car->hitPoints, c.loss, 1e-3f);
    EXPECT_EQ(w.car->isChaseTriggerTouch, c.player);
    EXPECT_EQ(static_cast<int>(w.world.FindObjectsOfType<destroySkidmark>().size()), c.sparks);
    // The sparks remove themselves.
    w.Simulate(1);
    EXPECT_TRUE(w.world.FindObjectsOfType<destroySkidmark>().empty());
  }
}

TEST(policeCarScript, SmokesBelow200AndBurnsAndStopsDrivingOnceDead) {
  PoliceWorld w;
  w.Frame();
  w.car->hitPoints = 200;
  w.Frame();
  EXPECT_FALSE(w.Find("smoke").activeSelf());
  w.car->hitPoints = 199;
  w.Frame();
  EXPECT_TRUE(w.Find("smoke").activeSelf());
  EXPECT_FALSE(w.Find("fire").activeSelf());
  // Dead in the middle of a chase: flames, no drive at all, full brake.
  w.car->isChaseTriggerTouch = true;
  w.Simulate(1);
  ASSERT_TRUE(w.car->isChaseEnabled);
  // The chase has been running for a second, so the drive has to be taken off the wheels and not
  // merely withheld. The -5 is expected to settle at exactly -1.
  w.car->hitPoints = -5;
  w.Simulate(0.5f);
  EXPECT_FALSE(w.car->isAlife);
  EXPECT_EQ(w.car->hitPoints, -1);
  EXPECT_TRUE(w.Find("fire").activeSelf());
  for (const auto& wheel : w.car->wColAll) {
    EXPECT_EQ(wheel->motorTorque, 0);
    EXPECT_EQ(wheel->brakeTorque, w.car->maxBrake);
  }
}

TEST(policeCarScript, ThePointOfViewFacesBackwardsWhileReversing) {
  PoliceWorld w;
  w.Frame();
  for (float figure : {-0.5f, 0.0f, 3.0f, -20.0f}) {
    SCOPED_TRACE(figure);
    w.car->carSpeedKPH = figure;
    w.car->SetPoVOrientation();
    // Turning the forward axis by the local rotation gives z = 1 when looking ahead and z = -1
    // after a half turn. A speed figure of 0 belongs to the forward side.
    const Vec3 ahead = w.car->PoV->localRotation() * Vec3::Forward();
    EXPECT_NEAR(ahead.z, figure < 0 ? -1 : 1, 1e-4f);
  }
}

TEST(policeCarScript, StoppedBelowTenSquaredMetresPerSecondSquared) {
  PoliceWorld w;
  w.Frame();
  w.car->isChaseEnabled = true;
  // The method is called directly so that it reads the sqrvelz written here. The figure is a
  // squared speed: 10 is about 3.2 m/s and already counts as moving.
  w.car->sqrvelz = 9.99f;
  w.car->NavigateTowardsWaypoint();
  EXPECT_TRUE(w.car->isStop);
  w.car->sqrvelz = 10;
  w.car->NavigateTowardsWaypoint();
  EXPECT_FALSE(w.car->isStop);
  EXPECT_FLOAT_EQ(w.car->inputTorque, 1) << "full throttle";
}

TEST(policeCarScript, BrakesWithTheWholeOfItsBrakeAgainstTheDirectionOfTravel) {
  PoliceWorld w;
  w.Frame();
  w.car->carSpeedKPH = 20;
  // Throttle of the opposite sign to the speed figure acts as the brake. A quarter of it must
  // still give the full maxBrake, so the brake torque is not scaled by inputTorque.
  w.car->inputTorque = -0.25f;
  w.car->SetValuesToColliders();
  for (const auto& wheel : w.car->wColAll) EXPECT_EQ(wheel->brakeTorque, w.car->maxBrake);
}

TEST(policeCarScript, ACarThatNeverNavigatesStillStartsAChase) {
  PoliceWorld w;
  // This setting keeps the car from navigating, so the chase, siren and star have to come without
  // it. Standing at the origin, the car is near enough to the route to keep the chase.
  w.car->randomTargets = true;
  w.car->isChaseTriggerTouch = true;
  w.Simulate(3);
  EXPECT_TRUE(w.car->isChaseEnabled);
  EXPECT_TRUE(w.sirenOn());
  EXPECT_EQ(w.litStars(), 1);
  EXPECT_LT(Vec3::Distance(w.position(), {0, 0, 0}), 0.2f) << "never moves";
}

TEST(policeCarScript, EveryStepThePlayerStaysInItsAreaIsATouch) {
  PoliceWorld w(test::StraightRoute(),
                R"({ "name": "player", "tag": "Player", "position": [1.4, 0.8, 0], "components": [ { "type": "BoxCollider", "size": [0.8, 1, 1] } ] })");
  w.car->randomTargets = true;  // stays where it is
  w.Frame();
  ASSERT_TRUE(w.car->isChaseTriggerTouch);
  for (int step = 0; step < 3; ++step) {
    // Clearing the flag before each frame shows that a continuing overlap sets it again, not just
    // the moment of entry.
    w.car->isChaseTriggerTouch = false;
    w.Frame();
    EXPECT_TRUE(w.car->isChaseTriggerTouch);
  }
  w.Find("player").SetActive(false);
  w.car->isChaseTriggerTouch = false;
  w.Frame();
  EXPECT_FALSE(w.car->isChaseTriggerTouch);
}

TEST(policeCarScript, ATouchedCarDrivesItsRouteUntilTheChaseIsLost) {
  // The player's car is a box standing in the police car's touch area, beside its body.
  PoliceWorld w(test::StraightRoute(),
                R"({ "name": "player", "tag": "Player", "position": [1.4, 0.8, 0], "components": [ { "type": "BoxCollider", "size": [0.8, 1, 1] } ] })");
  w.world.service<Prefs>().SetInt(keys::kRaceIndex, 1);
  w.Frame();
  EXPECT_TRUE(w.car->isChaseTriggerTouch);
  EXPECT_TRUE(w.sirenOn()) << "the siren starts in the frame of the touch";
  EXPECT_EQ(w.litStars(), 0) << "the first frame of a chase only joins the route";
  w.Frame();
  EXPECT_EQ(w.litStars(), 1);
  // With the player switched off no new touch can start another chase, so the end reached below is
  // final.
  w.Find("player").SetActive(false);

  // Down the route: every entry from 9 to 0 in turn; the long hop to entry 0 ends the chase.
  std::vector<int> headedFor = {w.car->currentWaypoint};
  float top = 0, figureAt20 = 0, kphAt20 = 0;
  ASSERT_GE(w.StepUntil([&] {
              if (!w.car->isChaseEnabled) return true;
              // The check above returns first once the chase is off, so the reset of the
              // checkpoint to 0 on losing it never enters this list. The final 0 therefore shows
              // that the car did head for entry 0.
              if (w.car->currentWaypoint != headedFor.back()) headedFor.push_back(w.car->currentWaypoint);
              top = std::max(top, w.car->carSpeedKPH);
              // Before the forward grip reaches its floor and the drive wheels spin.
              if (figureAt20 == 0 && w.car->carSpeedKPH > 20) {
                figureAt20 = w.car->carSpeedKPH;
                kphAt20 = w.car->GetComponent<Rigidbody>()->velocity().Magnitude() * 3.6f;
              }
              return false;
            }, 40), 0);
  // Entry 0 lies 150 m to the side of entry 1, so the chase is lost while the car is still close
  // to entry 1: what counts here is the distance to the checkpoint it heads for.
  EXPECT_EQ(headedFor, (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
  EXPECT_GT(w.position().z, 60) << "it drove up the route";
  EXPECT_LT(std::fabs(w.position().x), 3);
  EXPECT_GT(top, 20) << "full throttle";
  EXPECT_NEAR(figureAt20, kphAt20, 2) << "the speed figure counts the whole wheel turn: km/h";
  EXPECT_FALSE(w.sirenOn());
  EXPECT_EQ(w.litStars(), 0);
  EXPECT_EQ(w.world.service<Prefs>().GetInt(keys::kPlayerMoney), 100);
  w.Simulate(2);
  EXPECT_EQ(w.world.service<Prefs>().GetInt(keys::kPlayerMoney), 100) << "paid once";
  EXPECT_EQ(w.car->moneyText->text, "100$");
}

}  // namespace
}  // namespace dw
