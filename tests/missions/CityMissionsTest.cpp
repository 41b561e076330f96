// The missions as the city (derbytrack1) holds them: each mission vehicle starts at its group's
// spawn outside the square with no derby around it, and earns its money in the real areas and
// dialogs. Where a street between two areas would take a driver minutes, the car is lifted to
// the street short of the next area and drives in along its lane.
#include <gtest/gtest.h>

#include "MissionWorld.h"
#include "missions/busStopScript.h"
#include "missions/hospitalMissionScript.h"
#include "missions/startHospitalMissionScript.h"
#include "platform/render/MeshBounds.h"
#include "play/CarControl.h"
#include "play/playerPlaceScript.h"
#include "vehicle/TrailerControl.h"

namespace dw {
namespace {

struct City : test::MissionWorld {
  explicit City(int carIndex, int money = 0) : MissionWorld(carIndex, "derbytrack1", money) {}

  // The way into a bay along its street's right-hand lane: a bay's "post" stands on the pavement,
  // so it points away from the street; the lane runs with the kerb on its right.
  struct Approach {
    Vec3 from, heading;
    float yaw;
  };
  Approach Into(const std::string& bay, float metres = 30) {
    const Transform& area = Find(bay).transform();
    Vec3 out = Find(bay + "/post").transform().localPosition();
    out.y = 0;
    out = out.Normalized();
    const Vec3 heading{-out.z, 0, out.x};
    const Vec3 lane = area.position() - out * 2.5f;
    return {Vec3{lane.x, 0.05f, lane.z} - heading * metres, heading, std::atan2(heading.x, heading.z) * 57.2958f};
  }
  // Lifted short of the bay, then driven into its middle and stopped there.
  bool DriveInto(const std::string& bay, float kmh = 15) {
    const Approach a = Into(bay);
    PlaceAt(a.from, a.yaw);
    return DriveOn(a.from, a.heading, 30, kmh) && StopBelow(0.2f);
  }
  bool NoDerby() {
    for (playerPlaceScript* p : world.FindObjectsOfType<playerPlaceScript>())
      if (p->ShowsTheResult()) return false;
    return script->run().bots.empty() && !script->run().isDerby;
  }
  bool OutsideTheSquare() const { return std::fabs(position().x) > 45 || std::fabs(position().z) > 45; }
};

TEST(CityMissions, EachVehicleOpensItsOwnGroupOnlyAndMissionVehiclesStartOutsideTheSquare) {
  struct Case {
    int carIndex;
    const char* group;  // none: the derby in the square
    size_t missions;    // objects tagged "mission" the scene script collects
  } cases[] = {{0, nullptr, 0}, {1, "delivery", 4}, {2, "delivery", 4}, {3, "bus", 0}, {4, "bus", 0},
               {5, "ambulance", 0}, {6, nullptr, 0}, {7, nullptr, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.carIndex);
    City c(k.carIndex);
    for (const char* g : {"delivery", "bus", "ambulance"})
      EXPECT_EQ(c.Find(std::string("missions/") + g).activeSelf(), k.group && std::string(k.group) == g) << g;
    EXPECT_EQ(c.script->missions.size(), k.missions);
    EXPECT_EQ(c.OutsideTheSquare(), k.group != nullptr);
    EXPECT_EQ(c.script->run().bots.empty(), k.group != nullptr);
    EXPECT_FALSE(c.script->isInProgress);
  }
}

TEST(CityMissions, ADeliveryFromTheDepotIsPaidOnceWithTwoFingersAndWithTapsWhilePaused) {
  for (bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "taps while paused" : "two fingers");
    City c(1, 200);
    EXPECT_EQ(c.car->name, "carJeep2Prefab");
    EXPECT_TRUE(c.OutsideTheSquare());
    EXPECT_EQ(c.script->missions.size(), 4u);
    // Straight ahead out of the spawn into the timber job's depot bay.
    ASSERT_TRUE(c.DriveTo(-21, 12));
    ASSERT_TRUE(c.StopBelow(0.2f));
    c.Frame();
    ASSERT_TRUE(c.Shown("missionDialogs/timberOffer"));
    EXPECT_EQ(c.Find("missionDialogs/timberOffer/title").GetComponent<UIText>()->text, "Timber delivery");
    EXPECT_EQ(c.Find("missionDialogs/timberOffer/money").GetComponent<UIText>()->text, "450$");
    EXPECT_EQ(c.Find("missionDialogs/timberOffer/Yes/Text").GetComponent<UIText>()->text, "Yes");
    // Declined and re-entered first.
    c.Tap("missionDialogs/timberOffer/No");
    c.Simulate(1);
    EXPECT_FALSE(c.Shown("missionDialogs/timberOffer"));
    c.PlaceAt(c.position() - Vec3{0, 0, 15});
    c.Frame();
    ASSERT_TRUE(c.DriveTo(-21, 12));
    ASSERT_TRUE(c.StopBelow(0.2f));
    c.Frame();
    ASSERT_TRUE(c.Shown("missionDialogs/timberOffer")) << "offered again on re-entry";
    c.Tap("missionDialogs/timberOffer/Yes");
    ASSERT_TRUE(c.script->isInProgress);
    EXPECT_FALSE(c.Find("missions/delivery/produce").activeSelf());
    GameObject& end = c.Find("missions/delivery/timber/End");
    EXPECT_EQ(c.script->compasTarget.get(), &end);
    c.Frame();
    const Transform& compas = c.Find("Camera/compas").transform();
    ASSERT_TRUE(compas.gameObject().activeInHierarchy());
    EXPECT_GT(Vec3::Dot(compas.forward(), (end.transform().position() - compas.position()).Normalized()), 0.99f);

    ASSERT_TRUE(c.DriveInto("missions/delivery/timber/End"));
    c.Frame();
    ASSERT_TRUE(c.Shown("missionDialogs/timberEnd"));
    c.prefs.SetInt(keys::kPlayerMoney, 260);  // earned elsewhere meanwhile
    if (paused) {
      c.script->ButtonPauseClick();
      c.Frame();
      ASSERT_EQ(c.world.time().timeScale, 0);
      for (int i = 0; i < 3; ++i) c.Tap("missionDialogs/timberEnd/Collect");
      c.script->ButtonPauseClick();
    } else {
      c.Tap("missionDialogs/timberEnd/Collect", 2);
    }
    c.Simulate(1);
    EXPECT_EQ(c.hudMoney(), 200 + 450) << "the HUD's copy";
    EXPECT_EQ(c.storedMoney(), 260 + 450) << "the store, read fresh";
    EXPECT_EQ(c.Find("hud/moneyPanel/playerMoneyText").GetComponent<UIText>()->text, "650$");
    EXPECT_FALSE(c.script->isInProgress);
    EXPECT_TRUE(c.Find("missions/delivery/produce").activeSelf());
    EXPECT_TRUE(c.NoDerby());
  }
}

TEST(CityMissions, ATrailerInTheDepotsYardCouplesToATruckBackedOntoItAndIsTowed) {
  City c(1);
  GameObject& trailer = c.Find("missions/delivery/depot/trailer1");
  auto* tc = trailer.GetComponent<TrailerControl>();
  ASSERT_NE(tc, nullptr);
  EXPECT_FALSE(tc->isConnected);
  // The truck set down just ahead of the trailer, facing its way: its hitch in the coupling.
  const Transform& t = trailer.transform();
  c.PlaceAt(t.position() + t.forward() * 8.22f + Vec3{0, 0.05f, 0}, t.eulerAngles().y);
  c.Simulate(1);
  ASSERT_TRUE(tc->isConnected);
  const Vec3 start = t.position();
  ASSERT_TRUE(c.DriveOn(c.position(), c.car->transform().forward(), 10, 10, 20));
  EXPECT_GT(Vec3::Distance(t.position(), start), 6) << "towed";
  EXPECT_TRUE(tc->isConnected);
  // The chase camera stands clear of the trailer, by more than its near plane: a camera a
  // hand's breadth over the roof (where it stood) shows the inside of the box.
  const Transform& cam = c.Find("Camera").transform();
  std::optional<Bounds> box = LocalMeshBounds(trailer);
  ASSERT_TRUE(box);
  box->extents = box->extents + Vec3{1, 1, 1};
  EXPECT_FALSE(box->Contains(t.InverseTransformPoint(cam.position())));
}

TEST(CityMissions, AnAmbulanceThatDoesNotStopIsNotServedOneThatStopsIsPaidOnceWithItsSirenOn) {
  City c(5, 0);
  EXPECT_TRUE(c.OutsideTheSquare());
  GameObject* siren = c.car->GetComponent<CarControl>()->siren.get();
  ASSERT_NE(siren, nullptr);
  // Out of the yard into the hospital's entrance.
  ASSERT_TRUE(c.DriveOn(c.position(), {0, 0, -1}, 12, 10));
  ASSERT_TRUE(c.StopBelow(0.2f));
  c.Frame();
  auto& hospital = *c.Find("missions/ambulance/hospital").GetComponent<startHospitalMissionScript>();
  const std::string call = hospital.missions[static_cast<size_t>(hospital.missionIndex)]->name;
  SCOPED_TRACE(call);
  ASSERT_TRUE(c.Shown("missionDialogs/" + call + "Offer"));
  EXPECT_FALSE(siren->activeSelf());
  c.Tap("missionDialogs/" + call + "Offer/Yes");
  EXPECT_TRUE(siren->activeSelf());
  const std::string mission = "missions/ambulance/" + call;
  EXPECT_EQ(c.script->compasTarget.get(), &c.Find(mission + "/beacon"));

  // Through the destination at 30 km/h: the end area stays hidden.
  const City::Approach a = c.Into(mission);
  c.PlaceAt(a.from, a.yaw);
  bool revealed = false;
  c.Drive(30);
  c.StepUntil(
      [&] {
        revealed |= c.Find(mission + "End").activeSelf();
        return Vec3::Dot(c.position() - a.from, a.heading) > 60;
      },
      30);
  EXPECT_FALSE(revealed);
  EXPECT_EQ(c.script->compasTarget.get(), &c.Find(mission + "/beacon"));
  // Back, and stopped there this time.
  ASSERT_TRUE(c.DriveInto(mission));
  c.Frame();
  EXPECT_TRUE(c.Find(mission + "End").activeSelf());
  EXPECT_FALSE(c.Find(mission + "/patient").activeSelf()) << "picked up";
  EXPECT_EQ(c.script->compasTarget.get(), &c.Find(mission + "End"));
  EXPECT_TRUE(siren->activeSelf());

  ASSERT_TRUE(c.DriveInto(mission + "End"));
  c.Frame();
  ASSERT_TRUE(c.Shown("missionDialogs/" + call + "End"));
  c.Tap("missionDialogs/" + call + "End/Collect", 2);
  const int reward = c.Find(mission).GetComponent<hospitalMissionScript>()->missionReward;
  EXPECT_GT(reward, 0);
  EXPECT_EQ(c.storedMoney(), reward);
  EXPECT_EQ(c.hudMoney(), reward);
  EXPECT_FALSE(siren->activeSelf());
  EXPECT_FALSE(c.Find(mission).activeSelf());
  EXPECT_TRUE(c.NoDerby());
}

TEST(CityMissions, ABusCreepingThroughAStopEarnsNothingAStoppedOneIsPaidAndTheStopReArms) {
  City c(3, 0);
  EXPECT_TRUE(c.OutsideTheSquare());
  auto& first = *c.Find("missions/bus/stop1").GetComponent<busStopScript>();
  auto& second = *c.Find("missions/bus/stop2").GetComponent<busStopScript>();
  // Through the first stop at walking pace, never below a reading of 1.
  c.Drive(4);
  bool crept = true;
  c.StepUntil(
      [&] {
        if (c.position().z > -12 && c.position().z < 12) crept &= c.controller().speed >= 1;
        return c.position().z > 20;
      },
      60);
  ASSERT_TRUE(crept);
  EXPECT_EQ(c.storedMoney(), 0);
  EXPECT_TRUE(first.isActive);
  // Stopped at the second: the fare a second later.
  ASSERT_TRUE(c.DriveTo(89, 20));
  ASSERT_TRUE(c.StopBelow(busStopScript::kStoppedBelow));
  c.Frame();
  const float paid = c.StepUntil([&] { return c.storedMoney() > 0; }, 3);
  EXPECT_NEAR(paid, busStopScript::kServeTime, 0.05f);
  EXPECT_EQ(c.storedMoney(), second.missionReward);
  EXPECT_EQ(c.hudMoney(), second.missionReward);
  EXPECT_FALSE(second.isActive);
  EXPECT_FALSE(c.Find("missions/bus/stop2/waiting").activeSelf());
  // Off it goes; re-armed 10.5 s after it has left the area.
  c.Drive(20);
  ASSERT_GE(c.StepUntil([&] { return !c.Find("missions/bus/stop2").GetComponent<busStopScript>()->IsBusInTrigger &&
                                     c.position().z > 110; }, 20), 0);
  c.Stop();
  EXPECT_GE(c.StepUntil([&] { return second.isActive; }, 11), 0);
  EXPECT_TRUE(c.Find("missions/bus/stop2/waiting").activeSelf());
  EXPECT_TRUE(c.NoDerby());
}

}  // namespace
}  // namespace dw
