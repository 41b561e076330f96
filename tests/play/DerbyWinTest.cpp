#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TestWorld.h"
#include "platform/core/Log.h"
#include "platform/data/DataFiles.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/ScreenElements.h"
#include "play/CarControl.h"
#include "game/PrefKeys.h"
#include "play/mainSceneScript.h"
#include "play/playerPlaceScript.h"

namespace dw {
namespace {

// derbytrack1 as a test build: a walled square, the scene setup spawning the player's car and
// four bots from real driving cars, the player's car (car index 1) all but invulnerable and
// every bot dying at its first hard knock, so the bots wreck each other within seconds.
TEST(DerbyWin, ADerbyWhoseBotsWreckEachOtherEndsOnTheFirstPlacePictureAndPays150Once) {
  test::TestWorld t;
  const std::string dir = std::string(DW_TEST_DATA_DIR) + "/derby_win";
  t.world.service<DataFiles>().AddOverlay(dir);
  Prefs& prefs = t.world.service<Prefs>();
  prefs.SetInt(keys::kCarIndex, 1);
  prefs.SetInt(keys::kPlayerMoney, 20);
  std::ifstream in(dir + "/scenes/derbytrack1.json");
  std::stringstream text;
  text << in.rdbuf();
  t.scenes.LoadSceneFromString(text.str(), "derbytrack1");

  auto& script = *t.Find("mainSceneObject").GetComponent<mainSceneScript>();
  auto& result = *t.Find("result").GetComponent<playerPlaceScript>();
  t.Frame();
  ASSERT_EQ(script.run().bots.size(), 4u);
  const float limit = 180;  // s of game time; the run is over long before
  while (!result.isGameOver && t.world.time().time < limit) t.Frame();
  ASSERT_TRUE(result.isGameOver) << "place still " << script.run().place << " after " << limit << " s";
  std::printf("derby won after %.1f s of game time\n", t.world.time().time);

  EXPECT_EQ(script.run().place, 1);
  for (auto& b : script.run().bots) EXPECT_FALSE(b->GetComponent<CarControl>()->isAlife);
  EXPECT_TRUE(script.run().playerCar->GetComponent<CarControl>()->isAlife);
  EXPECT_TRUE(t.Find("resultFirst").activeInHierarchy());
  for (const char* other : {"resultLose", "resultThird", "resultSecond"}) EXPECT_FALSE(t.world.Find(other)->activeSelf()) << other;
  EXPECT_EQ(prefs.GetInt(keys::kPlayerMoney), 170);
  EXPECT_EQ(script.run().playerMoney, 170) << "the HUD shows the prize";
  t.Simulate(1.0f);
  EXPECT_EQ(prefs.GetInt(keys::kPlayerMoney), 170) << "paid once";
}

}  // namespace
}  // namespace dw
