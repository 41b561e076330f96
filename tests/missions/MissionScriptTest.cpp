// Delivery missions driven through a yard: offered at the start area, accepted, the compass on
// the end area, delivered and paid exactly once however the end button is pressed.
#include <gtest/gtest.h>

#include "MissionWorld.h"
#include "missions/MissionScript.h"
#include "missions/getMoneyScript.h"
#include "platform/ui/ScreenElements.h"

namespace dw {
namespace {

using test::Box;

// A delivery along +z: its start area around z = start, its end area around z = end.
Json Delivery(const std::string& name, float start, float end, int reward) {
  Json script = {{"type", "MissionScript"}, {"missionReward", reward}, {"missionTime", 90}};
  test::DialogFields(script, name);
  return {{"name", name},
          {"tag", "mission"},
          {"components", {script}},
          {"children",
           {Box("Start", {0, 1, start}, {10, 4, 6}, {{{"type", "MissionStartScript"}}}),
            Box("End", {0, 1, end}, {10, 4, 6}, {{{"type", "MissionEndtScript"}}})}}};
}

Json Concat(Json a, const Json& b) {
  for (auto& e : b) a.push_back(e);
  return a;
}

struct Yard : test::MissionWorld {
  // job1 from z = 20 to z = 70; job2 starts at z = 45, between them.
  explicit Yard(int reward = 500, int language = -1, int money = -1)
      : MissionWorld(1, "delivery", Json::array({Delivery("job1", 20, 70, reward), Delivery("job2", 45, 150, 50)}),
                     Concat(test::Dialogs("job1", "delivery/job1", "MissionScript"),
                            test::Dialogs("job2", "delivery/job2", "MissionScript")),
                     language, money) {
    job1 = Find("job1").GetComponent<MissionScript>();
  }
  MissionScript* job1 = nullptr;

  // Into job1's start area and stopped there.
  void ArriveAtTheStart() { ASSERT_TRUE(ArriveAt(19, 12)); }
  void Accept() {
    ArriveAtTheStart();
    ASSERT_TRUE(Shown("job1Offer"));
    Tap("job1Offer/Yes");
  }
  // On to job1's end area, stopped, its end dialog up.
  void ArriveAtTheEnd() {
    ASSERT_TRUE(ArriveAt(69, 15));
    ASSERT_TRUE(Shown("job1End"));
  }
};

TEST(MissionScript, StartsOfferedWithItsTextsInThePlayersLanguage) {
  struct Case {
    int language;  // -1: no key stored
    const char* title;
    const char* end;
  } cases[] = {{-1, "Delivery", "Delivered"}, {1, "Lieferung", "Geliefert"}, {2, "Entrega", "Entregado"},
               {7, "Delivery", "Delivered"}};  // past the texts: the first language
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    Yard y(0, c.language);
    EXPECT_EQ(y.prefs.GetInt(keys::kLanguage), c.language < 0 ? 0 : c.language) << "created as 0 when missing";
    EXPECT_EQ(y.job1->language, c.language < 0 ? 0 : c.language);
    EXPECT_EQ(y.Find("job1Offer/title").GetComponent<UIText>()->text, c.title);
    EXPECT_EQ(y.Find("job1End/text").GetComponent<UIText>()->text, c.end);
    EXPECT_EQ(y.Find("job1Offer/money").GetComponent<UIText>()->text, "0$") << "a reward of 0 reads 0$";
    EXPECT_FALSE(y.Find("job1/End").activeSelf());
    EXPECT_TRUE(y.Find("job1/Start").activeSelf());
    EXPECT_FALSE(y.Shown("job1Offer"));
    EXPECT_FALSE(y.Find("Camera/compas").activeSelf());
    ASSERT_EQ(y.script->missions.size(), 2u);
  }
}

TEST(MissionScript, AcceptedDeliveredAndPaidOnceByTwoFingersLandingTogether) {
  Yard y(500, 0, 100);
  y.ArriveAtTheStart();
  ASSERT_TRUE(y.Shown("job1Offer"));
  EXPECT_EQ(y.Find("job1Offer/money").GetComponent<UIText>()->text, "500$");
  EXPECT_FALSE(y.Shown("job2Offer"));
  y.Tap("job1Offer/Yes", 2);
  EXPECT_FALSE(y.Shown("job1Offer"));
  EXPECT_TRUE(y.job1->isInProgress);
  EXPECT_TRUE(y.script->isInProgress);
  EXPECT_FALSE(y.Find("job1/Start").activeSelf());
  EXPECT_TRUE(y.Find("job1/End").activeSelf());
  EXPECT_TRUE(y.Find("Camera/compas").activeSelf());
  EXPECT_EQ(y.script->compasTarget.get(), &y.Find("job1/End"));
  EXPECT_FALSE(y.Find("job2").activeSelf()) << "every other mission hides while one runs";

  // Through where job2 starts: nothing offers itself while a mission runs.
  ASSERT_TRUE(y.DriveTo(47, 12));
  EXPECT_FALSE(y.Shown("job2Offer"));
  // The compass turns towards the end area.
  y.Frame();
  const Transform& compas = y.Find("Camera/compas").transform();
  const Vec3 toEnd = (y.Find("job1/End").transform().position() - compas.position()).Normalized();
  EXPECT_GT(Vec3::Dot(compas.forward(), toEnd), 0.99f);

  y.ArriveAtTheEnd();
  // Money earned elsewhere meanwhile: the store is read fresh when the reward is paid.
  y.prefs.SetInt(keys::kPlayerMoney, 130);
  y.Tap("job1End/Done", 2);
  EXPECT_EQ(y.hudMoney(), 600) << "the HUD's copy: 100 at the start + 500 once";
  EXPECT_EQ(y.storedMoney(), 630) << "the store: 130 read at payment + 500 once";
  EXPECT_EQ(y.Find("money").GetComponent<UIText>()->text, "600$");
  EXPECT_TRUE(y.Shown("5points"));
  EXPECT_EQ(y.Find("5points").GetComponent<ScreenText>()->text, "+500$");
  EXPECT_FALSE(y.Shown("job1End"));
  EXPECT_FALSE(y.job1->isInProgress);
  EXPECT_FALSE(y.script->isInProgress);
  EXPECT_FALSE(y.Find("Camera/compas").activeSelf());
  EXPECT_FALSE(y.Find("job1/End").activeSelf());
  EXPECT_TRUE(y.Find("job1/Start").activeSelf());
  EXPECT_TRUE(y.Find("job2").activeSelf()) << "every mission is offered again";
  // Staying in the end area and pressing on pays nothing more.
  y.job1->ButtonEndMissionClick();
  y.Simulate(1);
  EXPECT_EQ(y.storedMoney(), 630);
}

TEST(MissionScript, TapsWhilePausedPayOnce) {
  Yard y(500, 0, 0);
  y.Accept();
  y.ArriveAtTheEnd();
  y.script->ButtonPauseClick();
  y.Frame();
  ASSERT_EQ(y.world.time().timeScale, 0);
  // No fixed step runs between these taps, so nothing but the button itself hides the dialog.
  y.Find("job1End/Done").GetComponent<UIButton>()->Press();
  EXPECT_FALSE(y.Shown("job1End")) << "the button hides its dialog itself: no fixed step runs to do it";
  for (int i = 0; i < 2; ++i) y.Find("job1End/Done").GetComponent<UIButton>()->Press();
  for (int i = 0; i < 3; ++i) y.Tap("job1End/Done");
  y.script->ButtonPauseClick();
  y.Simulate(1);
  EXPECT_EQ(y.hudMoney(), 500);
  EXPECT_EQ(y.storedMoney(), 500);
}

TEST(MissionScript, TheButtonsActOnlyInTheStateTheirDialogIsShownFor) {
  Yard y(500, 0, 0);
  // Nobody in the start area: Yes starts nothing; the end button pays nothing.
  y.job1->ButtonStartMissionYesClick();
  y.job1->ButtonEndMissionClick();
  y.Frame();
  EXPECT_FALSE(y.job1->isInProgress);
  EXPECT_FALSE(y.script->isInProgress);
  EXPECT_TRUE(y.Find("job2").activeSelf());
  EXPECT_EQ(y.storedMoney(), 0);
  // Accepted but not yet at the end area: the end button pays nothing.
  y.Accept();
  ASSERT_TRUE(y.job1->isInProgress);
  y.job1->ButtonEndMissionClick();
  y.Frame();
  EXPECT_TRUE(y.job1->isInProgress);
  EXPECT_EQ(y.storedMoney(), 0);
  EXPECT_EQ(y.hudMoney(), 0);
}

TEST(MissionScript, DeclinedStaysHiddenInsideAndIsOfferedAgainOnReEntry) {
  Yard y;
  y.ArriveAtTheStart();
  ASSERT_TRUE(y.Shown("job1Offer"));
  y.Tap("job1Offer/No");
  EXPECT_FALSE(y.Shown("job1Offer"));
  y.Simulate(2);
  EXPECT_FALSE(y.Shown("job1Offer")) << "declined, still inside";
  EXPECT_FALSE(y.job1->isInProgress);
  y.PlaceAt(0);
  y.Frame();
  EXPECT_FALSE(y.job1->isStartTouch);
  y.ArriveAtTheStart();
  EXPECT_TRUE(y.Shown("job1Offer")) << "left and came back";
  y.Tap("job1Offer/Yes");
  EXPECT_TRUE(y.job1->isInProgress);
}

TEST(MissionScript, CompletionOffersEveryMissionOfTheListEvenOnesHiddenBefore) {
  Yard y(500, 0, 0);
  GameObject& extra = y.Find("job2");
  extra.SetActive(false);
  y.Accept();
  y.ArriveAtTheEnd();
  y.Tap("job1End/Done");
  EXPECT_TRUE(extra.activeSelf());
}

TEST(MissionScript, OneCarOfSeveralBoxesIsOneArrival) {
  // The box truck's collider object carries three boxes: its last box out is what ends the
  // touch, not its first.
  Yard y;
  y.ArriveAtTheStart();
  ASSERT_TRUE(y.job1->isStartTouch);
  y.Tap("job1Offer/No");
  ASSERT_FALSE(y.job1->isStartTouch);
  // Further boxes of the same car entering (or staying) offer nothing again.
  y.DriveTo(21, 5);
  y.StopBelow(0.2f);
  y.Simulate(1);
  EXPECT_FALSE(y.job1->isStartTouch);
  EXPECT_FALSE(y.Shown("job1Offer"));
}

TEST(MissionScript, AMissionVehicleStartsAtItsGroupsSpawnMarkerWhenItHasOne) {
  struct Case {
    bool marker;
    Vec3 at;
  } cases[] = {{true, {30, 0.05f, 200}}, {false, {0, 0.05f, 0}}};  // without one: the car index's spawn point
  for (const Case& c : cases) {
    Json kids = Json::array({Delivery("job1", 20, 70, 5)});
    if (c.marker) kids.push_back(Json{{"name", "spawn"}, {"position", {30, 0.05, 200}}, {"rotation", {0, 90, 0}}});
    test::MissionWorld w(1, "delivery", kids, test::Dialogs("job1", "delivery/job1", "MissionScript"));
    const Transform& car = w.car->transform();
    EXPECT_LT(Vec3::Distance(car.position(), c.at), 0.1f) << c.marker;
    EXPECT_NEAR(car.eulerAngles().y, c.marker ? 90 : 0, 0.5f);
  }
}

TEST(MissionScript, AnEndAreaSwitchedOnAroundTheStandingCarShowsItsDialog) {
  // The end area laid over the start area: accepting switches it on around the car.
  test::MissionWorld w(1, "delivery", Json::array({Delivery("job1", 20, 20, 80)}),
                       test::Dialogs("job1", "delivery/job1", "MissionScript"), 0, 0);
  ASSERT_TRUE(w.ArriveAt(19, 12));
  w.Tap("job1Offer/Yes");
  w.Frame();
  EXPECT_TRUE(w.Shown("job1End"));
  w.Tap("job1End/Done");
  EXPECT_EQ(w.storedMoney(), 80);
}

TEST(MissionScript, AMissionHiddenWhileThePlayerWasInItsStartAreaIsNotOfferedWhereThePlayerIsNot) {
  // Two deliveries starting in one place: accepting one hides the other with the player in its
  // start area. When the first is delivered far away, the second is offered again, but not to a
  // player who is not there.
  test::MissionWorld w(1, "delivery", Json::array({Delivery("job1", 20, 70, 10), Delivery("job2", 20, 150, 10)}),
                       Concat(test::Dialogs("job1", "delivery/job1", "MissionScript"),
                              test::Dialogs("job2", "delivery/job2", "MissionScript")),
                       0, 0);
  ASSERT_TRUE(w.ArriveAt(19, 12));
  ASSERT_TRUE(w.Shown("job2Offer"));
  // The two offers lie on top of each other: job2's would take a tap, so job1's Yes is called.
  w.Find("job1").GetComponent<MissionScript>()->ButtonStartMissionYesClick();
  w.Frame();
  ASSERT_TRUE(w.Find("job1").GetComponent<MissionScript>()->isInProgress);
  EXPECT_FALSE(w.Shown("job2Offer")) << "hidden with its mission";
  ASSERT_TRUE(w.ArriveAt(69, 15));
  w.Tap("job1End/Done");
  w.Simulate(1);
  EXPECT_TRUE(w.Find("job2").activeSelf());
  EXPECT_FALSE(w.Find("job2").GetComponent<MissionScript>()->isStartTouch);
  EXPECT_FALSE(w.Shown("job2Offer"));
}

TEST(getMoneyScript, ShowsTheStoredMoneyCreatingItAsZero) {
  for (int stored : {-1, 0, 1250}) {
    test::TestWorld w;
    Prefs& prefs = w.world.service<Prefs>();
    if (stored >= 0) prefs.SetInt(keys::kPlayerMoney, stored);
    w.Load(R"({"objects": [{"name": "label", "components": [{"type": "UIText", "text": "?"}, {"type": "getMoneyScript"}]}]})");
    w.Frame();
    EXPECT_TRUE(prefs.HasKey(keys::kPlayerMoney));
    EXPECT_EQ(w.Find("label").GetComponent<UIText>()->text, std::to_string(stored < 0 ? 0 : stored) + "$");
    prefs.SetInt(keys::kPlayerMoney, 99);
    w.Frame();
    EXPECT_EQ(w.Find("label").GetComponent<UIText>()->text, std::to_string(stored < 0 ? 0 : stored) + "$")
        << "read once, not refreshed";
  }
}

}  // namespace
}  // namespace dw
