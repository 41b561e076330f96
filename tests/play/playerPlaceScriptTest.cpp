#include <gtest/gtest.h>

#include "TestWorld.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/data/DataFiles.h"
#include "platform/data/FieldCodecs.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/ScreenElements.h"
#include "game/DerbyRun.h"
#include "play/CarControl.h"
#include "play/GetMobileInput.h"
#include "platform/vehicles/CarCameraRig.h"
#include "game/PrefKeys.h"
#include "play/mainSceneScript.h"
#include "play/playerPlaceScript.h"

namespace dw {
namespace {

constexpr int W = 960, H = 640;

// Counts the garage loads asked for. The world's build list is swapped for one without the
// garage, so each request fails at once with one line naming it instead of loading the real one.
// Make it before anything reads the build list.
struct GarageLoads {
  explicit GarageLoads(World& w) { w.service<DataFiles>().SetRoot(std::string(DW_TEST_DATA_DIR) + "/no_garage"); }
  int count = 0;
  Log::Sink old = Log::SetSink([this](LogLevel, std::string_view m) {
    if (m.find("\"garage\"") != std::string_view::npos) ++count;
  });
  ~GarageLoads() { Log::SetSink(old); }
};

// The four result pictures and the screen on one object, in code.
struct ResultWorld : test::TestWorld {
  Prefs& prefs = world.service<Prefs>();
  Input& input = world.service<Input>();
  ScreenTexture *lose, *third, *second, *first;
  playerPlaceScript* screen = nullptr;
  ResultWorld() {
    auto& app = world.service<Application>();
    app.screenWidth = W;
    app.screenHeight = H;
    lose = &Picture("lose");
    third = &Picture("third");
    second = &Picture("second");
    first = &Picture("first");
  }
  ScreenTexture& Picture(const char* name) { return world.CreateObject(name).AddComponent<ScreenTexture>(); }
  playerPlaceScript& Screen() {
    screen = &world.CreateObject("result").AddComponent<playerPlaceScript>();
    screen->playerLoose = lose;
    screen->thirdPlace = third;
    screen->secondPlace = second;
    screen->playerWin = first;
    return *screen;
  }
  // The one picture showing, by name; "" for none.
  std::string Shown() {
    std::string s;
    for (ScreenTexture* p : {lose, third, second, first})
      if (p->isActiveAndEnabled()) s += (s.empty() ? "" : "+") + p->gameObject().name;
    return s;
  }
  void Tap(Vec2 at, int finger = 3) {
    input.FeedTouchBegin(finger, at);
    Frame();
    input.FeedTouchEnd(finger, at);
    Frame();
  }
};

// An arena of five placed cars, cars[human] the player's.
struct PlacedArena : ResultWorld {
  std::vector<CarControl*> cars;
  explicit PlacedArena(int human, int place = 4) {
    auto& s = Screen();
    for (int i = 0; i < 5; ++i) {
      GameObject& g = world.CreateObject("car" + std::to_string(i));
      auto& cc = g.AddComponent<CarControl>();
      cc.human = i == human;
      cc.hitPoints = 1000;
      cars.push_back(&cc);
      s.cars.emplace_back(&g);
    }
    s.place = place;
  }
};

TEST(playerPlaceScript, ThinsTheFiveCarsToThreeAroundThePlayers) {
  struct Case {
    int human;
    std::vector<int> remaining;
  };
  const Case cases[] = {
      {0, {0, 3, 4}}, {1, {1, 2, 3}}, {2, {1, 2, 3}}, {3, {0, 3, 4}}, {4, {0, 3, 4}},
  };
  for (const Case& c : cases) {
    PlacedArena a(c.human);
    a.Frame();
    EXPECT_EQ(a.screen->humanCar, c.human);
    std::vector<int> on;
    for (int i = 0; i < 5; ++i)
      if (a.cars[i]->gameObject().activeSelf()) on.push_back(i);
    EXPECT_EQ(on, c.remaining) << "player at " << c.human;
  }
}

TEST(playerPlaceScript, ThePlayersCarIsTheLastOneMarkedHumanAndNoneKeepsTheSceneValue) {
  PlacedArena two(1);
  two.cars[3]->human = true;
  two.Frame();
  EXPECT_EQ(two.screen->humanCar, 3);

  PlacedArena none(-1);
  none.screen->humanCar = 2;
  none.Frame();
  EXPECT_EQ(none.screen->humanCar, 2);
}

TEST(playerPlaceScript, ThePlacedArenasResultFollowsTheScenesPlace) {
  struct Case {
    int place;
    bool playerDies;
    const char* picture;
    int prize;
  };
  const Case cases[] = {
      {4, true, "lose", 0},  // the scene's default: a death is a loss and pays nothing
      {7, true, "lose", 0},
      {3, true, "third", 50},
      {2, true, "second", 100},
      {1, false, "first", 150},  // first place is shown at once, dead or alive
      {1, true, "first", 150},
      {4, false, "", 0},
      {2, false, "", 0},
  };
  for (const Case& c : cases) {
    PlacedArena a(0, c.place);
    a.prefs.SetInt(keys::kPlayerMoney, 40);
    a.Frame();
    if (c.playerDies) a.cars[0]->isAlife = false;
    a.Frame();
    EXPECT_EQ(a.Shown(), c.picture) << "place " << c.place;
    EXPECT_EQ(a.screen->isGameOver, *c.picture != '\0');
    EXPECT_EQ(a.prefs.GetInt(keys::kPlayerMoney), 40 + c.prize) << "place " << c.place;
    if (*c.picture) {
      ScreenTexture* p = a.world.Find(c.picture)->GetComponent<ScreenTexture>();
      EXPECT_EQ(p->pixelInset, playerPlaceScript::CardRect(W, H));
    }
  }
}

// The card sits over the top of the screen, wholly on it, and leaves the lower half, where
// the chase camera shows the player's car, free: the wreck stays in view at every size.
TEST(playerPlaceScript, TheCardLeavesTheWreckInViewBeneathItAtEverySize) {
  const std::pair<int, int> sizes[] = {{480, 320}, {960, 640}, {1280, 800}, {720, 1280}, {2560, 1440}};
  for (auto [w, h] : sizes) {
    const Rect card = playerPlaceScript::CardRect(w, h);
    const Rect onScreen{card.x + w / 2, card.y + h / 2, card.width, card.height};
    EXPECT_GE(onScreen.x, 0) << w << "x" << h;
    EXPECT_LE(onScreen.xMax(), w) << w << "x" << h;
    EXPECT_LE(onScreen.yMax(), h) << w << "x" << h;
    EXPECT_GE(onScreen.y, h / 2) << w << "x" << h << ": the card's lower edge stays above the middle";
    EXPECT_GE(onScreen.height, h / 3) << w << "x" << h << ": and it is big enough to read";
  }
}

// The card's words are the texts of the player's language: the title by place, the way on
// under it; both lie on the card.
TEST(playerPlaceScript, TheCardsWordsComeInThePlayersLanguage) {
  const struct {
    int place;
    bool dies;
    const char* title;
  } cases[] = {{4, true, "lose"}, {3, true, "third"}, {2, true, "second"}, {1, false, "first"}};
  for (int language = 0; language < 3; ++language)
    for (const auto& c : cases) {
      PlacedArena a(0, c.place);
      a.prefs.SetInt(keys::kLanguage, language);
      playerPlaceScript& s = *a.screen;
      for (LangText* t : {&s.loseTitle, &s.thirdTitle, &s.secondTitle, &s.firstTitle, &s.continueText}) {
        const std::string which = t == &s.loseTitle ? "lose" : t == &s.thirdTitle ? "third"
                                : t == &s.secondTitle ? "second" : t == &s.firstTitle ? "first" : "on";
        t->values = {which + " 0", which + " 1", which + " 2"};
      }
      auto& title = a.world.CreateObject("title").AddComponent<ScreenText>();
      auto& on = a.world.CreateObject("on").AddComponent<ScreenText>();
      s.titleCaption = &title;
      s.continueCaption = &on;
      a.Frame();
      if (c.dies) {
        EXPECT_FALSE(title.gameObject().activeSelf()) << "hidden until the result";
      }
      if (c.dies) a.cars[0]->isAlife = false;
      a.Frame();
      SCOPED_TRACE(std::string(c.title) + ", language " + std::to_string(language));
      ASSERT_TRUE(title.gameObject().activeSelf());
      ASSERT_TRUE(on.gameObject().activeSelf());
      EXPECT_EQ(title.text, std::string(c.title) + " " + std::to_string(language));
      EXPECT_EQ(on.text, "on " + std::to_string(language));
      const Rect card = a.world.Find(c.title)->GetComponent<ScreenTexture>()->screenRect();
      for (ScreenText* t : {&title, &on}) {
        const Rect r = t->screenRect();
        EXPECT_TRUE(r.x >= card.x && r.y >= card.y && r.xMax() <= card.xMax() && r.yMax() <= card.yMax())
            << t->gameObject().name << " lies on the card";
      }
      EXPECT_GT(title.screenRect().y, on.screenRect().yMax()) << "the title above the way on";
    }
}

TEST(playerPlaceScript, ThePicturesStayHiddenUntilTheResult) {
  PlacedArena a(0);
  a.Frame();
  EXPECT_EQ(a.Shown(), "");
  EXPECT_FALSE(a.first->gameObject().activeSelf());
}

// A spawned derby: the run's player car and four bots, without the scene setup.
struct SpawnedArena : ResultWorld {
  DerbyRun& run = world.service<DerbyRun>();
  CarControl* player = nullptr;
  std::vector<CarControl*> bots;
  explicit SpawnedArena(int isMultiplayer = 0, int botCount = 4) {
    run.isMultiplayer = isMultiplayer;
    run.place = botCount + 1;
    player = &Car("player", true);
    run.playerCar = &player->gameObject();
    for (int i = 0; i < botCount; ++i) {
      bots.push_back(&Car("bot" + std::to_string(i), false));
      run.bots.emplace_back(&bots.back()->gameObject());
    }
    Screen().followSceneScript = true;
  }
  CarControl& Car(const std::string& name, bool human) {
    GameObject& g = world.CreateObject(name);
    auto& cc = g.AddComponent<CarControl>();
    cc.human = human;
    cc.hitPoints = 1000;
    return cc;
  }
  void KillBots(int n) {
    for (int i = 0; i < n; ++i) bots[static_cast<size_t>(i)]->hitPoints = -5;
  }
};

TEST(playerPlaceScript, ASpawnedDerbysPlaceIsTheBotsStillAlivePlusOne) {
  struct Case {
    int botsKilled;
    bool playerDies;
    const char* picture;
    int prize;
  };
  const Case cases[] = {
      {0, true, "lose", 0},      // four bots alive: fifth
      {1, true, "lose", 0},      // three: fourth
      {2, true, "third", 50},    // two alive
      {3, true, "second", 100},  // one alive
      {4, false, "first", 150},  // every bot dead, the player alive
      {4, true, "first", 150},   // every bot dead with the player
      {3, false, "", 0},         // still one bot to beat
  };
  for (const Case& c : cases) {
    SpawnedArena a;
    a.prefs.SetInt(keys::kPlayerMoney, 1000);
    a.Frame();
    a.KillBots(c.botsKilled);
    if (c.playerDies) a.player->hitPoints = -5;
    a.Frame();  // the deaths land in the fixed step, the screen looks in the update after it
    EXPECT_EQ(a.run.place, 5 - c.botsKilled);
    EXPECT_EQ(a.Shown(), c.picture) << c.botsKilled << " bots dead";
    EXPECT_EQ(a.prefs.GetInt(keys::kPlayerMoney), 1000 + c.prize) << c.botsKilled << " bots dead";
    if (c.prize) {
      EXPECT_EQ(a.run.playerMoney, 1000 + c.prize) << "the HUD's copy";
    }
  }
}

TEST(playerPlaceScript, ASpawnedArenaWithoutBotsOrOnTheNetworkLeavesTheEndToTheSceneScript) {
  for (auto [multiplayer, bots] : {std::pair{1, 0}, std::pair{0, 0}}) {
    SpawnedArena a(multiplayer, bots);
    a.Frame();
    EXPECT_EQ(a.run.place, 1) << "nothing to beat";
    a.player->hitPoints = -5;
    a.Frame();
    EXPECT_EQ(a.Shown(), "") << "multiplayer " << multiplayer;
    EXPECT_FALSE(a.screen->ShowsTheResult());
    EXPECT_FALSE(a.prefs.HasKey(keys::kPlayerMoney));
  }
}

TEST(playerPlaceScript, PaysOnceAndLeavesForTheGarageOnceWhateverIsTouched) {
  SpawnedArena a;
  a.prefs.SetInt(keys::kPlayerMoney, 0);
  a.Frame();
  a.KillBots(4);
  a.Frame();
  ASSERT_EQ(a.Shown(), "first");
  GarageLoads loads(a.world);
  for (int i = 0; i < 5; ++i) a.Tap({300, 200});
  a.Simulate(1.0f);
  EXPECT_EQ(a.prefs.GetInt(keys::kPlayerMoney), 150);
  EXPECT_EQ(a.prefs.GetInt(keys::kScene), 1) << "the garage opens on its car choice";
  EXPECT_EQ(loads.count, 1);
  EXPECT_EQ(a.screen->Acc, Vec2(300, 200));
}

TEST(playerPlaceScript, ATouchOnTheLeftOrBottomEdgeDoesNotLeave) {
  for (Vec2 at : {Vec2{0, 200}, Vec2{300, 0}, Vec2{0, 0}}) {
    PlacedArena a(0, 1);
    a.Frame();
    ASSERT_TRUE(a.screen->isGameOver);
    GarageLoads loads(a.world);
    a.Tap(at);
    EXPECT_EQ(a.screen->Acc, at) << "tested";
    EXPECT_EQ(loads.count, 0) << at.x << ", " << at.y;
    EXPECT_FALSE(a.prefs.HasKey(keys::kScene));
    a.Tap({1, 1});
    EXPECT_EQ(loads.count, 1) << "one pixel in leaves";
  }
}

TEST(playerPlaceScript, OnlyTheFirstTouchCountsAndAFingerHeldFromTheRaceIsNotATap) {
  PlacedArena a(0, 2);
  a.Frame();
  a.input.FeedTouchBegin(1, {800, 60});  // the throttle, held as the car dies
  a.Frame();
  a.cars[0]->isAlife = false;
  GarageLoads loads(a.world);
  a.Frame();
  ASSERT_EQ(a.Shown(), "second");
  for (int i = 0; i < 5; ++i) a.Frame();
  EXPECT_EQ(loads.count, 0) << "the held finger does not skip the result";

  a.input.FeedTouchBegin(2, {0, 100});   // first of two new touches, on the edge
  a.input.FeedTouchBegin(4, {500, 300});
  a.Frame();
  EXPECT_EQ(a.screen->Acc, Vec2(0, 100));
  EXPECT_EQ(loads.count, 0) << "only the first new touch is tested";
  a.input.FeedTouchEnd(2, {0, 100});
  a.Frame();  // the ended touch is still the first for the frame it ends in
  a.Frame();
  EXPECT_EQ(a.screen->Acc, Vec2(500, 300));
  EXPECT_EQ(loads.count, 1) << "then the second is the first";
}

TEST(playerPlaceScript, TheSceneScriptsEndMessageGivesWayToTheResultScreen) {
  // A spawned single-player arena over the derby fixture's cars; the end message is the scene
  // script's only control on a dead player's screen.
  for (bool withScreen : {false, true}) {
    ResultWorld a;
    a.world.service<DataFiles>().AddOverlay(std::string(DW_TEST_DATA_DIR) + "/derby_fixture");
    Json objs = Json::array();
    Json spawns = Json::array();
    for (int i = 0; i < 5; ++i) {
      objs.push_back({{"name", "spawn" + std::to_string(i)}, {"position", {10.0 * i, 0, 0}}});
      spawns.push_back("spawn" + std::to_string(i));
    }
    objs.push_back({{"name", "mainSceneObject"},
                    {"components", {{{"type", "mainSceneScript"}, {"vehicles", {"carJeep1Prefab"}}, {"playerResps", spawns},
                                     {"youLoseText", "You lose"}}}}});
    if (withScreen)
      objs.push_back({{"name", "screen"}, {"components", {{{"type", "playerPlaceScript"}, {"followSceneScript", true}}}}});
    a.Load(Json{{"objects", objs}}.dump());
    a.Frame();
    auto& script = *a.Find("mainSceneObject").GetComponent<mainSceneScript>();
    ASSERT_EQ(script.run().bots.size(), 4u);
    script.run().playerCar->GetComponent<CarControl>()->hitPoints = -5;
    a.Frame();
    EXPECT_EQ(a.world.service<Gui>().controlCount(), withScreen ? 0 : 1) << "result screen " << withScreen;
    if (withScreen) {
      EXPECT_TRUE(a.Find("screen").GetComponent<playerPlaceScript>()->isGameOver);
    }
  }
}

// "derbytrack" as shipped: its five cars stand in the scene file, the scene script drives them
// (the first is the player's), the result screen keeps three of them, and the place counts the
// two bots that play, so each way the derby can end shows its picture and pays its prize once.
TEST(playerPlaceScript, DerbytrackPlaysThreeOfItsFivePlacedCarsAndPlacesThePlayerByTheBotsLeft) {
  struct Case {
    const char* what;
    std::vector<int> wrecked;  // of the two bots that play, in order of their death; -1: the player
    const char* picture;
    int prize;
  };
  const Case cases[] = {
      {"the player dies first", {-1}, "resultThird", playerPlaceScript::kThirdPrize},
      {"one bot, then the player", {0, -1}, "resultSecond", playerPlaceScript::kSecondPrize},
      {"both bots, the player alive", {1, 0}, "resultFirst", playerPlaceScript::kFirstPrize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestWorld t;
    t.world.random().Seed(3);
    Prefs& prefs = t.world.service<Prefs>();
    prefs.SetInt(keys::kPlayerMoney, 20);
    t.scenes.LoadSceneNow("derbytrack");
    t.Frame();
    auto& script = *t.Find("mainSceneObject").GetComponent<mainSceneScript>();
    auto& result = *t.Find("result").GetComponent<playerPlaceScript>();
    ASSERT_EQ(result.cars.size(), 5u);
    std::vector<int> on;
    for (int i = 0; i < 5; ++i)
      if (result.cars[i]->activeInHierarchy()) on.push_back(i);
    EXPECT_EQ(on, (std::vector<int>{0, 3, 4}));
    EXPECT_EQ(result.humanCar, 0);
    const DerbyRun& run = script.run();
    ASSERT_EQ(run.playerCar, result.cars[0]) << "the scene script drives the placed car, it spawns none";
    ASSERT_EQ(run.bots.size(), 2u);
    EXPECT_EQ(run.bots[0], result.cars[3]);
    EXPECT_EQ(run.bots[1], result.cars[4]);
    EXPECT_EQ(run.place, 3);
    EXPECT_EQ(t.Find("Camera").GetComponent<CarCameraRig>()->playerCar, &run.playerCar->transform());
    EXPECT_EQ(run.playerCar->GetComponent<GetMobileInput>()->throttleButton, script.buttonUp);
    for (const Ref<GameObject>& bot : run.bots) {
      auto* cc = bot->GetComponent<CarControl>();
      EXPECT_FALSE(cc->human);
      EXPECT_FALSE(bot->GetComponent<GetMobileInput>()->human);
      EXPECT_EQ(cc->target.front(), run.playerCar);
      EXPECT_EQ(cc->target.back(), run.playerCar);
    }
    t.Simulate(2.0f);
    for (const Ref<GameObject>& bot : run.bots) {
      auto* cc = bot->GetComponent<CarControl>();
      EXPECT_TRUE(cc->target[static_cast<size_t>(cc->currentWaypoint)]->activeInHierarchy())
          << "a bot aims at a car that plays";
    }
    ASSERT_FALSE(result.isGameOver);

    for (int who : c.wrecked) {
      const Ref<GameObject>& car = who < 0 ? run.playerCar : run.bots[static_cast<size_t>(who)];
      car->GetComponent<CarControl>()->hitPoints = -5;
      t.Frame();
      t.Frame();
    }
    ASSERT_TRUE(result.isGameOver);
    EXPECT_TRUE(t.Find(c.picture).activeInHierarchy());
    for (const char* other : {"resultLose", "resultThird", "resultSecond", "resultFirst"})
      if (std::string(other) != c.picture) {
        EXPECT_FALSE(t.Find(other).activeSelf()) << other;
      }
    EXPECT_EQ(prefs.GetInt(keys::kPlayerMoney), 20 + c.prize);
    t.Simulate(1.0f);
    EXPECT_EQ(prefs.GetInt(keys::kPlayerMoney), 20 + c.prize) << "paid once";
  }
}

}  // namespace
}  // namespace dw
