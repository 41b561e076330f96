// The licence panel of the garage scene: prices, the shared dialogs and what a purchase opens.
#include "FrontendWorld.h"

namespace dw {
namespace {

using test::FrontendWorld;

// The garage scene's licences: cargo 1000, bus 2000, emergency 3000.
struct Shop : FrontendWorld {
  // The money is stored before the scene opens, so the garage already finds it in its first frame.
  // Enter(0) also leaves a money key holding 0, which differs from a store without that key.
  void Enter(int money) {
    prefs.SetInt(keys::kPlayerMoney, money);
    Open("garage");
    TapUi("buttonLicences");
  }
  // Looks the dialog up below the panel and reads only its own active flag, so the answer does not
  // depend on whether the panel is visible. The dialog has to exist under that name, because the
  // result is dereferenced at once.
  bool Shown(const char* dialog) { return Find("licencePanel").transform().Find(dialog)->gameObject().activeSelf(); }
  // The full path picks the button inside the named dialog. TapUi runs a frame for the press and
  // one for the release, so callers can check the outcome straight away.
  void Dialog(const char* dialog, const char* button) { TapUi(std::string("licencePanel/") + dialog + "/" + button); }
};

TEST(LicenceShop, AFirstRunShowsEveryPaidLicenceWithItsPriceAndTheBasicOneActive) {
  Shop t;
  t.Enter(0);
  EXPECT_TRUE(t.Find("licencePanel").activeSelf());
  EXPECT_FALSE(t.Find("mainPanel").activeSelf());
  EXPECT_EQ(t.UiText("licenceBasic/price"), "Active");
  EXPECT_EQ(t.UiText("licenceCargo/price"), "1000$");
  EXPECT_EQ(t.UiText("licenceBus/price"), "2000$");
  EXPECT_EQ(t.UiText("licenceEmergency/price"), "3000$");
  EXPECT_EQ(t.UiText("licenceCargo/caption"), "Cargo licence");
  EXPECT_EQ(t.UiText("licencePanel/money"), "0$");
  t.TapUi("licenceBasic");
  EXPECT_FALSE(t.Shown("sureDialog") || t.Shown("notEnoughDialog")) << "the basic licence is never sold";
  t.TapUi("licencePanel/buttonBack");
  EXPECT_TRUE(t.Find("mainPanel").activeSelf());
  EXPECT_FALSE(t.Find("licencePanel").activeSelf());
}

TEST(LicenceShop, BuyingNeedsMoneyAtLeastThePrice) {
  struct Case {
    int money;
    bool bought;
    int left;
  };
  // One unit on each side of the cargo price of 1000 and the price itself: 1001 leaves 1, 1000
  // leaves 0, and 999 is refused and stays 999.
  for (Case c : {Case{1001, true, 1}, Case{1000, true, 0}, Case{999, false, 999}}) {
    Shop t;
    t.Enter(c.money);
    t.TapUi("licenceCargo");
    EXPECT_EQ(t.Shown("sureDialog"), c.bought) << c.money;
    EXPECT_EQ(t.Shown("notEnoughDialog"), !c.bought) << c.money;
    // The buttons wait while the confirmation is up, and only then.
    EXPECT_EQ(t.Find("licenceBus").GetComponent<UIButton>()->interactable, !c.bought);
    if (c.bought)
      t.Dialog("sureDialog", "ButtonYes");
    else
      t.Dialog("notEnoughDialog", "ButtonOk");
    EXPECT_FALSE(t.Shown("sureDialog") || t.Shown("notEnoughDialog"));
    EXPECT_TRUE(t.Find("licenceBus").GetComponent<UIButton>()->interactable);
    EXPECT_EQ(t.prefs.GetInt(keys::kPlayerMoney), c.left);
    EXPECT_EQ(t.prefs.GetInt(keys::kCargoLicense), c.bought ? 1 : 0);
    EXPECT_EQ(t.UiText("licenceCargo/price"), c.bought ? "Active" : "1000$");
    EXPECT_EQ(t.UiText("licencePanel/money"), MoneyText(c.left));
    // The licence opens its vehicles: cars 2 and 3 (indices 1 and 2).
    for (int car : {1, 2}) EXPECT_EQ(t.prefs.GetInt(CarOpenKey(car)), c.bought ? 1 : 0);
    // A missing key also reads as 0 through GetInt, so HasKey is what proves that the cargo
    // purchase did not touch the first bus vehicle.
    EXPECT_FALSE(t.prefs.HasKey(CarOpenKey(3)));
    if (!c.bought) continue;
    t.TapUi("licenceCargo");
    EXPECT_FALSE(t.Shown("sureDialog")) << "an owned licence is not sold again";
    // Back in the car choice, the cargo vehicles drive: no notice, Next offered.
    t.TapUi("licencePanel/buttonBack");
    t.TapUi("buttonPlay");
    // No car choice is stored in this world, so the carousel opens on index 0 and one step right
    // reaches index 1, the first cargo vehicle.
    t.TapGui(test::garage::kRight);
    EXPECT_EQ(t.Garage().carIndex, 1);
    EXPECT_TRUE(t.Drawn("Next"));
    EXPECT_FALSE(t.Drawn("Locked"));
  }
}

// The first press opens the confirmation and makes the licence buttons non-interactable, so the
// second must change nothing. One charge leaves 5000 - 2000 = 3000; a double charge would leave
// 1000.
TEST(LicenceShop, TwoPressesBeforeConfirmingBuyOnce) {
  Shop t;
  t.Enter(5000);
  t.TapUi("licenceBus");
  t.TapUi("licenceBus");
  t.Dialog("sureDialog", "ButtonYes");
  EXPECT_EQ(t.prefs.GetInt(keys::kPlayerMoney), 3000);
  EXPECT_EQ(t.prefs.GetInt(keys::kBusLicense), 1);
  for (int car : {3, 4}) EXPECT_EQ(t.prefs.GetInt(CarOpenKey(car)), 1);
}

// No has to drop the pending cargo choice, not just hide the dialog. The later Yes then takes 3000
// alone and leaves 2000; charging cargo as well would leave 1000.
TEST(LicenceShop, NoThenAnotherLicenceChargesOnlyTheSecond) {
  Shop t;
  t.Enter(5000);
  t.TapUi("licenceCargo");
  t.Dialog("sureDialog", "ButtonNo");
  EXPECT_FALSE(t.Shown("sureDialog"));
  EXPECT_EQ(t.prefs.GetInt(keys::kPlayerMoney), 5000);
  t.TapUi("licenceEmergency");
  t.Dialog("sureDialog", "ButtonYes");
  EXPECT_EQ(t.prefs.GetInt(keys::kPlayerMoney), 2000);
  EXPECT_EQ(t.prefs.GetInt(keys::kEmergencyLicense), 1);
  EXPECT_EQ(t.prefs.GetInt(keys::kCargoLicense), 0);
  EXPECT_EQ(t.prefs.GetInt(CarOpenKey(5)), 1);
  EXPECT_FALSE(t.prefs.HasKey(CarOpenKey(1)));
  EXPECT_EQ(t.UiText("licenceEmergency/price"), "Active");
  EXPECT_EQ(t.UiText("licenceCargo/price"), "1000$");
  // The garage's own read-out follows the store.
  t.Frame();
  EXPECT_EQ(t.Find("money").GetComponent<ScreenText>()->text, "2000$");
}

TEST(LicenceShop, CaptionsFollowTheStoredLanguage) {
  Shop t;
  // Stored before the scene opens and with no language button pressed, so this covers captions
  // chosen at start-up, not a refresh.
  t.prefs.SetInt(keys::kLanguage, 2);
  t.Enter(0);
  EXPECT_EQ(t.UiText("licenceBus/caption"), "Licencia de autobús");
  EXPECT_EQ(t.UiText("licenceBasic/price"), "Activa");
  EXPECT_EQ(t.UiText("licencePanel/buttonBack/Text"), "Atrás");
}

}  // namespace
}  // namespace dw
