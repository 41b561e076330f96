#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TestWorld.h"
#include "platform/core/Log.h"
#include "platform/data/DataFiles.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/ScreenElements.h"
#include "platform/vehicles/CarController.h"
#include "play/CarControl.h"
#include "game/PrefKeys.h"
#include "play/mainSceneScript.h"
#include "play/playerPlaceScript.h"

namespace dw {
namespace {

// derbytrack1 as a test build: a walled square, the scene setup spawning the player's car and
// four bots from real driving cars, the player's car (car index 6: a plain car, since a mission
// vehicle drives without bots) all but invulnerable and every bot dying at its first hard
// knock, so the bots wreck each other within seconds.
void LoadWinArena(test::TestWorld& t) {
  const std::string dir = std::string(DW_TEST_DATA_DIR) + "/derby_win";
  t.world.service<DataFiles>().AddOverlay(dir);
  Prefs& prefs = t.world.service<Prefs>();
  prefs.SetInt(keys::kCarIndex, 6);
  prefs.SetInt(keys::kPlayerMoney, 20);
  std::ifstream in(dir + "/scenes/derbytrack1.json");
  std::stringstream text;
  text << in.rdbuf();
  t.scenes.LoadSceneFromString(text.str(), "derbytrack1");
}

TEST(DerbyWin, ADerbyWhoseBotsWreckEachOtherEndsOnTheFirstPlacePictureAndPays150Once) {
  test::TestWorld t;
  LoadWinArena(t);
  Prefs& prefs = t.world.service<Prefs>();

  auto& script = *t.Find("mainSceneObject").GetComponent<mainSceneScript>();
  auto& result = *t.Find("result").GetComponent<playerPlaceScript>();
  t.Frame();
  ASSERT_EQ(script.run().bots.size(), 4u);
  const float limit = 180;  // s of game time; the run is over long before
  while (!result.isGameOver && t.world.time().time < limit) t.Frame();
  ASSERT_TRUE(result.isGameOver) << "place still " << script.run().place << " after " << limit << " s";
  std::printf("derby won after %.1f s of game time\n", t.world.time().time);

  EXPECT_EQ(script.run().place, 1);
  EXPECT_GT(script.run().lastHit, 2.0f) << "the bots' hits on each other restart the quiet minute";
  for (auto& b : script.run().bots) EXPECT_FALSE(b->GetComponent<CarControl>()->isAlife);
  EXPECT_TRUE(script.run().playerCar->GetComponent<CarControl>()->isAlife);
  EXPECT_TRUE(t.Find("resultFirst").activeInHierarchy());
  for (const char* other : {"resultLose", "resultThird", "resultSecond"}) EXPECT_FALSE(t.world.Find(other)->activeSelf()) << other;
  EXPECT_EQ(prefs.GetInt(keys::kPlayerMoney), 170);
  EXPECT_EQ(script.run().playerMoney, 170) << "the HUD shows the prize";
  t.Simulate(1.0f);
  EXPECT_EQ(prefs.GetInt(keys::kPlayerMoney), 170) << "paid once";
}

// The same arena with every bot's engine off: nobody hits anybody, and a minute later the derby
// ends with places by hit points while the player is still alive.
TEST(DerbyWin, ADerbyWithoutAHitForAMinuteEndsWithPlacesByHitPoints) {
  struct Case {
    float player;
    float bots[4];
    const char* picture;
    int money;
  };
  const Case cases[] = {
      {500, {900, 800, 100, 50}, "resultThird", 70},   // two bots stronger
      {500, {400, 800, 100, 50}, "resultSecond", 120}, // one
      {500, {500, 400, 100, 50}, "resultFirst", 170},  // a tie goes to the player
      {100, {900, 800, 700, 50}, "resultLose", 20},    // three stronger: fourth
      {500, {900, 800, 700, -1}, "resultLose", 20},    // a wrecked bot never ranks above the player
  };
  for (const Case& c : cases) {
    test::TestWorld t;
    LoadWinArena(t);
    auto& script = *t.Find("mainSceneObject").GetComponent<mainSceneScript>();
    auto& result = *t.Find("result").GetComponent<playerPlaceScript>();
    t.Frame();
    ASSERT_EQ(script.run().bots.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      auto* cc = script.run().bots[i]->GetComponent<CarControl>();
      cc->hitPoints = c.bots[i];
      cc->isAlife = c.bots[i] >= 0;
      script.run().bots[i]->GetComponent<CarController>()->canControl = false;
    }
    if (c.bots[3] < 0) script.run().place = 4;
    script.run().playerCar->GetComponent<CarControl>()->hitPoints = c.player;
    t.Simulate(DerbyRun::kQuietLimit - 1);
    EXPECT_FALSE(result.isGameOver) << "not yet a minute";
    t.Simulate(2);
    ASSERT_TRUE(result.isGameOver) << c.picture;
    EXPECT_TRUE(script.run().playerCar->GetComponent<CarControl>()->isAlife);
    EXPECT_TRUE(t.Find(c.picture).activeInHierarchy()) << c.picture;
    EXPECT_EQ(t.world.service<Prefs>().GetInt(keys::kPlayerMoney), c.money) << c.picture;
  }
}

// A hit between two cars restarts the minute.
TEST(DerbyWin, AHitRestartsTheQuietMinute) {
  DerbyRun run;
  run.place = 2;
  test::TestWorld t;
  GameObject& player = t.world.CreateObject("player");
  player.AddComponent<CarControl>().hitPoints = 500;
  GameObject& bot = t.world.CreateObject("bot");
  bot.AddComponent<CarControl>().hitPoints = 900;
  run.playerCar = &player;
  run.bots.emplace_back(&bot);
  run.EndIfQuiet(59);
  run.CarHit(50);
  run.EndIfQuiet(100);
  EXPECT_FALSE(run.endedQuiet) << "50 s after the hit";
  run.EndIfQuiet(111);
  EXPECT_TRUE(run.endedQuiet);
  EXPECT_EQ(run.place, 2);
  run.isMultiplayer = 1;
  DerbyRun net = run;
  net.endedQuiet = false;
  net.EndIfQuiet(1000);
  EXPECT_FALSE(net.endedQuiet) << "a networked derby has no end";
}

}  // namespace
}  // namespace dw
