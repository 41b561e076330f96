// From the garage into the city in a mission vehicle and back: the licence bought in the
// shop, the vehicle chosen, Next, a fare earned at a bus stop, the money on the HUD and in the
// store, and the garage's money after the run.
#include "../frontend/FrontendWorld.h"
#include "MissionWorld.h"
#include "missions/busStopScript.h"

namespace dw {
namespace {

TEST(GarageToCity, ALicensedBusDrivesIntoTheCityAndEarnsAFareThatStays) {
  test::FrontendWorld t(false);
  t.prefs.SetInt(keys::kPlayerMoney, 2100);
  t.Open("garage");
  t.TapUi("buttonLicences");
  t.TapUi("licenceBus");
  t.TapUi("licencePanel/sureDialog/ButtonYes");
  ASSERT_EQ(t.prefs.GetInt(keys::kBusLicense), 1);
  ASSERT_EQ(t.prefs.GetInt(keys::kPlayerMoney), 100);
  t.TapUi("licencePanel/buttonBack");
  t.TapUi("buttonPlay");
  while (t.Garage().carIndex != 3) t.TapGui(test::garage::kRight);
  t.Frame();
  ASSERT_TRUE(t.Drawn("Next"));
  t.PressGui(test::garage::kNext);
  ASSERT_TRUE(t.RunUntilScene("derbytrack1"));
  t.Frame();

  auto* script = t.Find("mainSceneObject").GetComponent<mainSceneScript>();
  GameObject* bus = script->run().playerCar.get();
  ASSERT_NE(bus, nullptr);
  EXPECT_EQ(bus->name, "carJeep4Prefab");
  EXPECT_TRUE(script->run().bots.empty()) << "no derby round a mission vehicle";
  EXPECT_TRUE(t.FindPath("missions/bus").activeSelf());
  EXPECT_FALSE(t.FindPath("missions/delivery").activeSelf());
  EXPECT_FALSE(t.FindPath("missions/ambulance").activeSelf());
  EXPECT_EQ(t.UiText("hud/moneyPanel/playerMoneyText"), "100$");

  // Straight up the lane into the first stop, and stopped there.
  auto& cruise = bus->AddComponent<test::Cruise>();
  cruise.stop = false;
  cruise.targetKmh = 15;
  const auto* controller = bus->GetComponent<CarController>();
  ASSERT_GE(t.StepUntil([&] { return bus->transform().position().z > -2; }, 30), 0);
  cruise.stop = true;
  ASSERT_GE(t.StepUntil([&] { return controller->speed < busStopScript::kStoppedBelow; }, 20), 0);
  t.Simulate(2);
  const int fare = t.FindPath("missions/bus/stop1").GetComponent<busStopScript>()->missionReward;
  EXPECT_EQ(t.UiText("hud/moneyPanel/playerMoneyText"), MoneyText(100 + fare));
  EXPECT_EQ(t.prefs.GetInt(keys::kPlayerMoney), 100 + fare);

  // Back to the garage through the pause menu: the fare is still there.
  script->ButtonPauseClick();
  t.Frame();
  t.TapGui({260, 180, 80, 30});
  ASSERT_TRUE(t.RunUntilScene("garage"));
  t.Frame();
  EXPECT_EQ(t.prefs.GetInt(keys::kPlayerMoney), 100 + fare);
  EXPECT_EQ(t.Garage().playerMoney, 100 + fare);
}

}  // namespace
}  // namespace dw
