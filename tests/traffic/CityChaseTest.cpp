// A police chase in the city (derbytrack1) as a player meets it: the ambulance, driven by
// scripted input, noses into a police car parked at the station; the siren and a wanted star
// come on, the police car drives its route out along the lanes until the long last hop ends
// the chase, the star goes out and money mode pays 100 once, on the screen and in the store.
#include <gtest/gtest.h>

#include "missions/MissionWorld.h"
#include "platform/ui/ScreenElements.h"
#include "traffic/policeCarScript.h"

namespace dw {
namespace {

void Chase(const std::string& name);

TEST(CityChase, ATouchedPoliceCarChasesDownItsRouteAndTheLostChasePaysOnce) {
  for (const char* name : {"police1", "police2", "police3"}) {
    SCOPED_TRACE(name);
    Chase(name);
  }
}

void Chase(const std::string& name) {
  constexpr int kAmbulance = 5;  // a mission vehicle: no derby bots in the way
  // Money mode is read when the police cars start, with the scene.
  test::MissionWorld c(kAmbulance, "derbytrack1", 500, [](Prefs& p) { p.SetInt(keys::kRaceIndex, 1); });
  auto* police = c.Find("policeStation/" + name).GetComponent<policeCarScript>();
  ASSERT_NE(police, nullptr);
  const Vec3 parked = police->transform().position();
  ASSERT_GE(police->target.size(), 30u);
  auto lit = [&] {
    int n = 0;
    for (ScreenTexture* s : police->stars()) n += s && s->gameObject().activeSelf() ? 1 : 0;
    return n;
  };
  ScreenText& money = *police->moneyText;
  EXPECT_TRUE(money.gameObject().activeSelf());
  EXPECT_EQ(money.text, "500$");
  EXPECT_FALSE(police->siren->activeSelf());

  // Behind the police car in its bay, facing the way it faces (west), then slowly forwards.
  c.PlaceAt(parked + Vec3{12, 0, 0}, -90);
  c.Drive(8);
  ASSERT_GE(c.StepUntil([&] { return police->isChaseTriggerTouch; }, 10), 0);
  c.Stop();
  EXPECT_TRUE(police->siren->activeSelf()) << "the siren in the frame of the touch";
  c.Frame();
  EXPECT_EQ(lit(), 1);
  EXPECT_EQ(police->currentWaypoint, static_cast<int>(police->target.size()) - 2) << "joins at the entry by its nose";

  // It drives the route down to entry 1; the hop to entry 0 is more than 100 m.
  const Vec3 last = police->target[1]->transform().position();
  float nearestToLast = 1e9f;
  int lowest = police->currentWaypoint;
  ASSERT_GE(c.StepUntil([&] {
              if (police->isChaseEnabled) lowest = std::min(lowest, police->currentWaypoint);
              nearestToLast = std::min(nearestToLast, Vec3::Distance(police->transform().position(), last));
              return !police->isChaseEnabled;
            }, 90), 0)
      << "the chase never ended; the car got to within " << nearestToLast << " m of its route's end";
  EXPECT_LE(lowest, 1);
  EXPECT_LT(nearestToLast, 6);
  EXPECT_FALSE(police->siren->activeSelf());
  EXPECT_EQ(lit(), 0);
  EXPECT_EQ(c.storedMoney(), 600);
  EXPECT_EQ(money.text, "600$");
  c.Simulate(3);
  EXPECT_EQ(c.storedMoney(), 600) << "paid once";
  EXPECT_EQ(lit(), 0);
}

}  // namespace
}  // namespace dw
