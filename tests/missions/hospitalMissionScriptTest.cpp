// Ambulance missions driven through a yard: the hospital's start area along +z first, then a
// destination and the end area further on.
#include <gtest/gtest.h>

#include <set>

#include "MissionWorld.h"
#include "missions/EndHospitalMissionScript.h"
#include "missions/hospitalMissionScript.h"
#include "missions/startHospitalMissionScript.h"
#include "play/CarControl.h"

namespace dw {
namespace {

using test::Box;

// An ambulance mission whose destination area is around z = dest, with its end area
// "<name>EndArea" made by EndArea; it sleeps until the hospital draws it.
Json Call(const std::string& name, float dest, int reward) {
  Json script = {{"type", "hospitalMissionScript"},
                 {"missionReward", reward},
                 {"missionStart", "ambulance/" + name + "Marker"},
                 {"destination", "ambulance/" + name + "/beacon"},
                 {"destinationHide", "ambulance/" + name + "/patient"},
                 {"missionEnd", "ambulance/" + name + "EndArea"}};
  test::DialogFields(script, name);
  Json call = Box(name, {0, 1, dest}, {10, 4, 8}, {script});
  call["active"] = false;
  call["children"] = Json::array({Json{{"name", "beacon"}, {"active", false}}, Json{{"name", "patient"}}});
  return call;
}

Json EndArea(const std::string& name, float end) {
  Json a = Box(name + "EndArea", {0, 1, end}, {10, 4, 8}, {{{"type", "EndHospitalMissionScript"}}});
  a["active"] = false;
  return a;
}

// The hospital at z = 20 serving `calls` (names), each mission i with its destination at
// z = 60 and its end area at z = 110.
struct Hospital : test::MissionWorld {
  explicit Hospital(int carIndex = 5, int calls = 1, int money = -1)
      : MissionWorld(carIndex, "ambulance", Children(calls), AllDialogs(calls), 0, money) {}

  static std::string Name(int i) { return "call" + std::to_string(i + 1); }
  static Json Children(int calls) {
    Json kids = Json::array();
    Json list = Json::array();
    for (int i = 0; i < calls; ++i) {
      kids.push_back(Call(Name(i), 60, 300));
      kids.push_back(EndArea(Name(i), 110));
      kids.push_back(Json{{"name", Name(i) + "Marker"}});
      list.push_back("ambulance/" + Name(i));
    }
    kids.push_back(Box("hospital", {0, 1, 20}, {10, 4, 6}, {{{"type", "startHospitalMissionScript"}, {"missions", list}}}));
    return kids;
  }
  static Json AllDialogs(int calls) {
    Json all = Json::array();
    for (int i = 0; i < calls; ++i)
      for (auto& d : test::Dialogs(Name(i), "ambulance/" + Name(i), "hospitalMissionScript")) all.push_back(d);
    return all;
  }
  hospitalMissionScript& call(int i = 0) { return *Find("ambulance/" + Name(i)).GetComponent<hospitalMissionScript>(); }
  GameObject* siren() { return car->GetComponent<CarControl>()->siren.get(); }

  void ArriveAtTheHospital() { ASSERT_TRUE(ArriveAt(19, 12)); }
  void Accept() {
    ArriveAtTheHospital();
    ASSERT_TRUE(Shown("call1Offer"));
    Tap("call1Offer/Yes");
  }
};

TEST(hospitalMissionScript, AStoppedAmbulanceIsPaidOnceWithTheSirenOnDuringTheRun) {
  Hospital h(5, 1, 40);
  ASSERT_NE(h.siren(), nullptr);
  EXPECT_FALSE(h.siren()->activeSelf());
  EXPECT_FALSE(h.Find("ambulance/call1").activeSelf()) << "asleep until the hospital draws it";
  h.ArriveAtTheHospital();
  ASSERT_TRUE(h.Find("ambulance/call1").activeSelf());
  EXPECT_TRUE(h.Shown("call1Offer"));
  EXPECT_EQ(h.Find("call1Offer/money").GetComponent<UIText>()->text, "300$");
  h.Tap("call1Offer/Yes", 2);
  EXPECT_FALSE(h.Shown("call1Offer"));
  EXPECT_TRUE(h.siren()->activeSelf());
  EXPECT_TRUE(h.script->isInProgress);
  EXPECT_TRUE(h.Find("Camera/compas").activeSelf());
  EXPECT_EQ(h.script->compasTarget.get(), &h.Find("ambulance/call1/beacon"));
  EXPECT_TRUE(h.Find("ambulance/call1/beacon").activeSelf());
  EXPECT_FALSE(h.Find("ambulance/call1Marker").activeSelf());
  EXPECT_EQ(h.Find("ambulance/call1EndArea").GetComponent<EndHospitalMissionScript>()->mission.get(),
            &h.Find("ambulance/call1"));

  ASSERT_TRUE(h.DriveTo(59, 15));
  ASSERT_TRUE(h.StopBelow(0.4f));
  h.Frame();
  EXPECT_TRUE(h.Find("ambulance/call1EndArea").activeSelf()) << "stopped at the destination";
  EXPECT_FALSE(h.Find("ambulance/call1/patient").activeSelf());
  EXPECT_EQ(h.script->compasTarget.get(), &h.Find("ambulance/call1EndArea"));
  EXPECT_TRUE(h.siren()->activeSelf());

  ASSERT_TRUE(h.ArriveAt(109, 15));
  ASSERT_TRUE(h.Shown("call1End"));
  h.prefs.SetInt(keys::kPlayerMoney, 70);
  h.Tap("call1End/Done", 2);
  EXPECT_EQ(h.hudMoney(), 340);
  EXPECT_EQ(h.storedMoney(), 370);
  EXPECT_FALSE(h.siren()->activeSelf());
  EXPECT_FALSE(h.script->isInProgress);
  EXPECT_FALSE(h.Find("ambulance/call1").activeSelf()) << "back to sleep";
  EXPECT_FALSE(h.Find("ambulance/call1EndArea").activeSelf());
  EXPECT_TRUE(h.Find("ambulance/call1Marker").activeSelf());
  EXPECT_TRUE(h.Find("ambulance/call1/patient").activeSelf());
  EXPECT_FALSE(h.Shown("call1End"));
}

TEST(hospitalMissionScript, PassingTheDestinationWithoutStoppingNeverRevealsTheEnd) {
  Hospital h;
  h.Accept();
  ASSERT_TRUE(h.script->isInProgress);
  bool revealed = false, sawTouch = false;
  h.Drive(15);
  h.StepUntil(
      [&] {
        revealed |= h.Find("ambulance/call1EndArea").activeSelf();
        sawTouch |= h.call().isDestinationTouch;
        return h.position().z > 80;
      },
      30);
  EXPECT_TRUE(sawTouch) << "it did pass through the destination";
  EXPECT_FALSE(revealed);
  EXPECT_EQ(h.script->compasTarget.get(), &h.Find("ambulance/call1/beacon"));
}

TEST(hospitalMissionScript, AStopAtTheDestinationBeforeAcceptingRevealsNothingAndPaysNothing) {
  // Offered at the hospital, not answered: the ambulance drives on and stops at the
  // destination, then is dropped back at the hospital and accepts.
  Hospital h(5, 1, 0);
  h.ArriveAtTheHospital();
  ASSERT_TRUE(h.call().isStartTouch);
  // While still offered (the scene runs no mission) the mission stays awake only while the
  // ambulance is at the hospital; take the flag the start area would leave and drive on.
  h.script->isInProgress = true;  // another mission runs: the offer waits, awake
  ASSERT_TRUE(h.DriveTo(59, 15));
  ASSERT_TRUE(h.StopBelow(0.2f));
  h.Simulate(1);
  EXPECT_TRUE(h.call().isDestinationTouch);
  EXPECT_FALSE(h.Find("ambulance/call1EndArea").activeSelf()) << "not in progress: no reveal";
  h.call().ButtonEndMissionClick();
  EXPECT_EQ(h.storedMoney(), 0);
}

TEST(hospitalMissionScript, SwitchedOffItForgetsEveryTouch) {
  Hospital h;
  h.ArriveAtTheHospital();
  hospitalMissionScript& c = h.call();
  c.isDestinationTouch = c.isEndTouch = true;
  h.Find("ambulance/call1").SetActive(false);
  EXPECT_FALSE(c.isStartTouch);
  EXPECT_FALSE(c.isDestinationTouch);
  EXPECT_FALSE(c.isEndTouch);
  EXPECT_FALSE(h.Shown("call1Offer"));
}

TEST(hospitalMissionScript, DecliningOrDrivingAwayPutsTheOfferToSleep) {
  for (bool decline : {true, false}) {
    SCOPED_TRACE(decline ? "declined" : "driven away");
    Hospital h;
    h.ArriveAtTheHospital();
    ASSERT_TRUE(h.Shown("call1Offer"));
    if (decline)
      h.Tap("call1Offer/No");
    else
      ASSERT_TRUE(h.DriveTo(40, 12));
    h.Frame();
    EXPECT_FALSE(h.Shown("call1Offer"));
    EXPECT_FALSE(h.Find("ambulance/call1").activeSelf());
    EXPECT_FALSE(h.script->isInProgress);
  }
}

TEST(hospitalMissionScript, OnlyThePlayersCarNamedAmbulanceCounts) {
  // The box truck is tagged "Player" but its collider object is not named "ambulance".
  Hospital h(1);
  h.ArriveAtTheHospital();
  h.Simulate(1);
  EXPECT_FALSE(h.Find("ambulance/call1").activeSelf());
  EXPECT_FALSE(h.Shown("call1Offer"));
}

TEST(startHospitalMissionScript, DrawsEachOfItsMissionsAtRandom) {
  Hospital h(5, 3);
  std::set<int> drawn;
  for (int visit = 0; visit < 30 && drawn.size() < 3; ++visit) {
    h.ArriveAtTheHospital();
    auto& start = *h.Find("ambulance/hospital").GetComponent<startHospitalMissionScript>();
    drawn.insert(start.missionIndex);
    const std::string offered = Hospital::Name(start.missionIndex);
    EXPECT_TRUE(h.Find("ambulance/" + offered).activeSelf());
    EXPECT_TRUE(h.Shown(offered + "Offer"));
    for (int i = 0; i < 3; ++i)
      if (i != start.missionIndex) {
        EXPECT_FALSE(h.Find("ambulance/" + Hospital::Name(i)).activeSelf());
      }
    h.PlaceAt(0);
    h.Frame();
  }
  EXPECT_EQ(drawn.size(), 3u);
}

TEST(startHospitalMissionScript, AnOfferMadeDuringARunWaitsUntilTheRunEnds) {
  Hospital h(5, 1);
  h.Accept();
  // Back through the hospital while the run goes on: the drawn mission is this one, marked
  // offered, its dialog hidden, and leaving keeps the mark.
  h.PlaceAt(0);
  ASSERT_TRUE(h.DriveTo(40, 12));
  EXPECT_TRUE(h.call().isStartTouch);
  EXPECT_FALSE(h.Shown("call1Offer"));
  EXPECT_TRUE(h.call().isInProgress);
}

}  // namespace
}  // namespace dw
