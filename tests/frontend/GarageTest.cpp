// The garage through its real scene file: start-up keys, the lock table, the carousel,
// buying, the licence gate, options, the player name and the hand-over to the derby.
#include "FrontendWorld.h"
#include "frontend/buttonLangScript.h"
#include "platform/ui/UIPanel.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/gui/AutoResize.h"
#include "game/CarCatalogue.h"
#include "platform/vehicles/CarController.h"
#include "play/CarControl.h"
#include "play/mainSceneScript.h"

namespace dw {
namespace {

using namespace test::garage;
using test::FrontendWorld;

// Every key the game knows, so "exactly these" can be checked against all the others.
std::vector<std::string> AllKeys() {
  std::vector<std::string> k;
  for (auto key : {keys::kPlayerMoney, keys::kLanguage, keys::kCarIndex, keys::kIsMultiplayer, keys::kGameMode,
                   keys::kCameraFar, keys::kScene, keys::kIsFreeRide, keys::kIsButtons, keys::kIsRain, keys::kIsDay,
                   keys::kPlayerName, keys::kAdcount, keys::kCargoLicense, keys::kBusLicense, keys::kEmergencyLicense,
                   keys::kLocationIndex, keys::kDivision, keys::kPlayerScore, keys::kPlayerRaceProgress, keys::kRaceIndex,
                   keys::kQualityLevel})
    k.emplace_back(key);
  for (int i = 0; i < 8; ++i) k.push_back(CarOpenKey(i));
  return k;
}

// The car choice, entered from the main panel's Play button.
struct CarChoice : FrontendWorld {
  using FrontendWorld::FrontendWorld;
  void Enter() {
    Open("garage");
    TapUi("buttonPlay");
  }
  void ShowCar(int index) {
    while (Garage().carIndex != index) TapGui(kRight);
  }
};

TEST(Garage, AFreshStoreGetsExactlyTheFirstStartKeys) {
  FrontendWorld t;
  t.Open("garage");
  const std::vector<std::string> created = {"scene", "playerName", "adcount", "language", "playerMoney",
                                            "CargoLicense", "BusLicense", "EmergencyLicense", "cameraFar", "isRain", "isDay"};
  for (const std::string& k : AllKeys()) {
    const bool expected = std::find(created.begin(), created.end(), k) != created.end();
    EXPECT_EQ(t.prefs.HasKey(k), expected) << k;
  }
  EXPECT_EQ(t.prefs.GetString(keys::kPlayerName), "player");
  EXPECT_FLOAT_EQ(t.prefs.GetFloat(keys::kCameraFar), 100);
  for (auto k : {keys::kIsRain, keys::kIsDay}) {
    EXPECT_GE(t.prefs.GetInt(k), 0);
    EXPECT_LE(t.prefs.GetInt(k), 2);
  }
  // A fresh start opens on the main panel over the background, with the first car on show.
  changeCarScript& g = t.Garage();
  EXPECT_EQ(g.scene, 0);
  EXPECT_TRUE(t.Find("mainPanel").activeSelf());
  EXPECT_FALSE(t.Find("licencePanel").activeSelf());
  ASSERT_TRUE(g.currentVhicle);
  EXPECT_EQ(g.currentVhicle->name, "carJeep1Prefab");
  EXPECT_TRUE(g.currentVhicle->GetComponent<CarControl>()->human);
  EXPECT_EQ(t.Find("money").GetComponent<ScreenText>()->text, "0$");
}

// The main panel's buttons (the menu, the language row, paint shop and exit) lie on the
// screen and apart from each other in a landscape phone, a tablet and a tall window.
TEST(Garage, TheMainPanelsButtonsStandApartAtEverySize) {
  const std::pair<int, int> sizes[] = {{480, 320}, {1024, 768}, {1280, 800}, {2560, 1440}, {720, 1280}};
  for (auto [w, h] : sizes) {
    FrontendWorld t;
    t.world.service<Application>().screenWidth = w;
    t.world.service<Application>().screenHeight = h;
    t.Open("garage");
    std::vector<UIButton*> buttons;
    for (UIButton* b : t.Find("mainPanel").GetComponentsInChildren<UIButton>())
      if (b->isActiveAndEnabled()) buttons.push_back(b);
    ASSERT_GE(buttons.size(), 8u);
    for (size_t i = 0; i < buttons.size(); ++i) {
      const Rect a = buttons[i]->screenRect();
      const std::string name = buttons[i]->gameObject().name + " at " + std::to_string(w) + "x" + std::to_string(h);
      EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.xMax() <= w && a.yMax() <= h) << name << " is off the screen";
      for (size_t j = i + 1; j < buttons.size(); ++j) {
        const Rect b = buttons[j]->screenRect();
        EXPECT_TRUE(a.xMax() <= b.x || b.xMax() <= a.x || a.yMax() <= b.y || b.yMax() <= a.y)
            << name << " overlaps " << buttons[j]->gameObject().name;
      }
    }
  }
}

TEST(Garage, LockTableFollowsTheCarOpenKeys) {
  FrontendWorld t;
  t.prefs.SetInt(CarOpenKey(2), 0);  // a key holding 0 locks
  t.prefs.SetInt(CarOpenKey(3), 1);
  t.prefs.SetInt(CarOpenKey(4), 7);  // any other value opens
  t.Open("garage");
  // Index 0 is open from the start (no licence, not for sale); index 1 has no key, so it is
  // locked like 5 to 7.
  EXPECT_EQ(t.Garage().carLocked, (std::vector<int>{0, 1, 1, 0, 0, 1, 1, 1}));
}

TEST(Garage, ArrowsWrapAroundTheCarousel) {
  CarChoice t;
  t.Enter();
  EXPECT_EQ(t.Garage().scene, 1);
  t.TapGui(kLeft);
  EXPECT_EQ(t.Garage().carIndex, 7);
  EXPECT_EQ(t.Garage().currentVhicle->name, "carJeep8Prefab");
  t.TapGui(kRight);
  EXPECT_EQ(t.Garage().carIndex, 0);
  EXPECT_EQ(t.Garage().currentVhicle->name, "carJeep1Prefab");
  int cars = 0;
  for (GameObject* g : t.world.objects())
    if (g->GetComponent<CarControl>()) ++cars;
  EXPECT_EQ(cars, 1) << "the car shown before is gone";
}

// The car choice names the shown car and gives the figures its template builds it with (the
// test's car templates, hence figures read from the car on the turntable).
TEST(Garage, CarChoiceShowsTheCarsNameSpeedMassAndHitPoints) {
  struct Case {
    int index, language;
    const char *name, *hitPoints;
  };
  const Case cases[] = {{0, 0, "Jeep", "hit points"}, {7, 0, "Twin stripe", "hit points"},
                        {7, 1, "Doppelstreifen", "Trefferpunkte"}};
  for (const Case& c : cases) {
    CarChoice t;
    t.prefs.SetInt(keys::kLanguage, c.language);
    t.Enter();
    t.ShowCar(c.index);
    t.Frame();
    ASSERT_TRUE(t.Garage().currentVhicle);
    GameObject& car = *t.Garage().currentVhicle;
    ASSERT_TRUE(car.GetComponent<CarController>());
    ASSERT_TRUE(car.GetComponent<CarControl>());
    auto whole = [](float v) { return std::to_string(static_cast<int>(std::lround(v))); };
    std::vector<std::string> lines = {c.name, whole(car.GetComponent<CarController>()->maxSpeed) + " km/h",
                                      whole(car.GetComponent<CarControl>()->hitPoints) + " " + c.hitPoints};
    // The test's templates may leave the rigid body out; the game's cars all carry one.
    if (auto* body = car.GetComponent<Rigidbody>()) lines.push_back(whole(body->mass()) + " kg");
    for (const std::string& line : lines) EXPECT_TRUE(t.Drawn(line)) << "car " << c.index << ": " << line;
  }
}

TEST(Garage, BuyingACarCostsItsPriceAndMoneyEqualToThePriceIsEnough) {
  struct Case {
    int money;
    bool bought;
    int left;
  };
  // Car 7 (index 6) costs 1500 in the car catalogue.
  for (Case c : {Case{1500, true, 0}, Case{1501, true, 1}, Case{1499, false, 1499}}) {
    CarChoice t;
    t.prefs.SetInt(keys::kPlayerMoney, c.money);
    t.Enter();
    t.ShowCar(6);
    EXPECT_TRUE(t.Drawn("Locked"));
    EXPECT_TRUE(t.Drawn("1500$"));
    EXPECT_FALSE(t.Drawn("Next"));
    t.TapGui(kBuy);
    EXPECT_EQ(t.Garage().isBuyMessage, c.bought) << c.money;
    EXPECT_EQ(t.Garage().isNotEnough, !c.bought) << c.money;
    EXPECT_TRUE(t.Drawn(c.bought ? "Buy this car?" : "Not enough money"));
    t.TapGui(c.bought ? kYes : kOk);
    EXPECT_FALSE(t.Garage().isBuyMessage || t.Garage().isNotEnough);
    EXPECT_EQ(t.prefs.GetInt(keys::kPlayerMoney), c.left);
    EXPECT_EQ(t.prefs.GetInt(CarOpenKey(6)), c.bought ? 1 : 0);
    EXPECT_EQ(t.Drawn("Next"), c.bought);
    EXPECT_TRUE(t.Drawn(MoneyText(c.left)));
    // A restart of the garage sees the purchase.
    t.Open("garage");
    EXPECT_EQ(t.Garage().carLocked[6], c.bought ? 0 : 1);
  }
}

// The screen rectangle (y down, pixels) that the garage camera sees a car's meshes fill.
Rect ScreenOutline(const Camera& cam, GameObject& car, int screenHeight) {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (MeshFilter* f : car.GetComponentsInChildren<MeshFilter>()) {
    const Mesh* m = f->sharedMesh().get();
    if (!m) continue;
    const Bounds& b = m->bounds();
    for (int corner = 0; corner < 8; ++corner) {
      const Vec3 p{corner & 1 ? b.max().x : b.min().x, corner & 2 ? b.max().y : b.min().y,
                   corner & 4 ? b.max().z : b.min().z};
      const Vec3 s = cam.WorldToScreenPoint(f->transform().TransformPoint(p));
      x0 = std::min(x0, s.x), x1 = std::max(x1, s.x);
      y0 = std::min(y0, screenHeight - s.y), y1 = std::max(y1, screenHeight - s.y);
    }
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The locked car's captions ("Locked" and its price) stand clear of the car they sell, for
// every locked car of the catalogue, in landscape screens of the game's shapes (3:2, a 16:10
// window, a 19.5:9 phone; phones are held in landscape): the car is the game's own, meshes and
// all, on the turntable as the garage camera frames it. (The old captions across the middle
// of the canvas covered it in all three.)
TEST(Garage, TheLockedCarsCaptionsLeaveTheCarInView) {
  for (Vec2 size : {Vec2{960, 640}, Vec2{1280, 800}, Vec2{2340, 1080}}) {
    CarChoice t(false);
    auto& app = t.world.service<Application>();
    app.screenWidth = static_cast<int>(size.x);
    app.screenHeight = static_cast<int>(size.y);
    t.Enter();
    const GuiMatrix m = AutoResizeMatrix(app.screenWidth, app.screenHeight, 480, 320);
    auto onScreen = [&](const Rect& r) {
      const Vec2 a = m.Apply({r.x, r.y}), b = m.Apply({r.x + r.width, r.y + r.height});
      return Rect{a.x, a.y, b.x - a.x, b.y - a.y};
    };
    const Camera& cam = *t.Find("Camera").GetComponent<Camera>();
    int locked = 0;
    for (int i = 0; i < t.world.service<CarCatalogue>().size(); ++i) {
      t.ShowCar(i);
      t.Frame();
      if (!t.Drawn("Locked")) continue;
      ++locked;
      ASSERT_TRUE(t.Garage().currentVhicle);
      const Rect car = ScreenOutline(cam, *t.Garage().currentVhicle, app.screenHeight);
      SCOPED_TRACE("car " + std::to_string(i) + " at " + std::to_string(app.screenWidth) + "x" +
                   std::to_string(app.screenHeight));
      ASSERT_GT(car.width, 0.1f * app.screenWidth) << "the car is on show";
      for (const Rect& caption : {changeCarScript::kLockedCaption, changeCarScript::kPriceCaption})
        EXPECT_FALSE(Overlap(onScreen(caption), car))
            << "caption at (" << caption.x << ", " << caption.y << ") over the car, which fills (" << car.x << ", "
            << car.y << ", " << car.width << ", " << car.height << ")";
    }
    EXPECT_GE(locked, 1) << "a fresh store has locked cars";
  }
}

TEST(Garage, MissionVehiclesNeedTheirLicence) {
  struct Case {
    int index;
    const char* licence;
    const char* onSale;  // the notice names the licence and its price
  };
  const Case cases[] = {{1, "CargoLicense", "Cargo licence: 1000$"}, {2, "CargoLicense", "Cargo licence: 1000$"},
                        {3, "BusLicense", "Bus licence: 2000$"},     {4, "BusLicense", "Bus licence: 2000$"},
                        {5, "EmergencyLicense", "Emergency licence: 3000$"}};
  const std::string notice = "You need a licence for this vehicle. Buy it in Licences.";
  for (const Case& c : cases) {
    for (bool licensed : {false, true}) {
      CarChoice t;
      t.prefs.SetInt(keys::kPlayerMoney, 100000);
      if (licensed) t.prefs.SetInt(c.licence, 1);
      t.Enter();
      t.ShowCar(c.index);
      const std::string what = std::string(c.licence) + (licensed ? " owned, car " : " missing, car ") + std::to_string(c.index);
      EXPECT_EQ(t.DrawnWrapped(notice), !licensed) << what;
      EXPECT_EQ(t.DrawnWrapped(c.onSale), !licensed) << what;
      // With the licence but no open key: locked with its price, and never for sale here.
      EXPECT_EQ(t.Drawn("Locked"), licensed) << what;
      EXPECT_FALSE(t.Drawn("Next")) << what;
      EXPECT_FALSE(t.Drawn("Buy")) << what;
    }
  }
  // An open mission vehicle without its licence still shows the notice, and Next beneath it.
  CarChoice t;
  t.prefs.SetInt(CarOpenKey(3), 1);
  t.Enter();
  t.ShowCar(3);
  EXPECT_TRUE(t.DrawnWrapped(notice));
  EXPECT_TRUE(t.Drawn("Next"));
  t.ShowCar(6);
  EXPECT_FALSE(t.DrawnWrapped(notice)) << "the notice goes with the car";
}

TEST(Garage, OptionsTogglesAreRadioGroupsAndBackStoresTheCameraDistance) {
  FrontendWorld t;
  t.Open("garage");
  t.TapUi("buttonOptions");
  ASSERT_EQ(t.Garage().scene, 3);
  EXPECT_FALSE(t.Find("mainPanel").activeSelf());

  struct Step {
    Rect control;
    int level;
  };
  for (Step s : {Step{kLow, 0}, Step{kLow, 0}, Step{kHigh, 4}, Step{kMedium, 3}, Step{kMedium, 3}}) {
    t.TapGui(s.control);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), s.level);
    EXPECT_EQ(t.prefs.GetInt(keys::kQualityLevel), s.level);
  }
  struct Steer {
    Rect control;
    int isButtons;
  };
  for (Steer s : {Steer{kTilt, 0}, Steer{kTilt, 0}, Steer{kButtons, 1}, Steer{kButtons, 1}, Steer{kTilt, 0}}) {
    t.TapGui(s.control);
    EXPECT_EQ(t.prefs.GetInt(keys::kIsButtons), s.isButtons);
    EXPECT_EQ(t.Garage().isButtons, s.isButtons == 1);
    EXPECT_EQ(t.Garage().isGyro, s.isButtons == 0);
  }

  // The city's police chase for money: on, off, on again.
  EXPECT_TRUE(t.DrawnWrapped("Chase for money"));
  EXPECT_EQ(t.prefs.GetInt(keys::kRaceIndex), 0);
  for (int raceIndex : {1, 0, 1}) {
    t.TapGui(kChaseForMoney);
    EXPECT_EQ(t.prefs.GetInt(keys::kRaceIndex), raceIndex);
  }

  // A touch three quarters along the slider moves the distance; only Back stores it.
  t.TapGui({kSlider.x + kSlider.width * 0.75f - 1, kSlider.y, 2, kSlider.height});
  const float chosen = t.Garage().cameraFar;
  EXPECT_GT(chosen, 600);
  EXPECT_LT(chosen, 1000);
  EXPECT_FLOAT_EQ(t.prefs.GetFloat(keys::kCameraFar), 100);
  t.Frame();
  EXPECT_TRUE(t.Drawn(std::to_string(static_cast<int>(std::lround(chosen))) + " m")) << "the slider shows its value";
  t.TapGui(kBack);
  EXPECT_FLOAT_EQ(t.prefs.GetFloat(keys::kCameraFar), chosen);
  EXPECT_EQ(t.Garage().scene, 0);
  EXPECT_TRUE(t.Find("mainPanel").activeSelf());

  // A restart keeps tilt steering and the quality level.
  QualitySettings::SetQualityLevel(1);
  t.Open("garage");
  EXPECT_TRUE(t.Garage().isGyro);
  EXPECT_FALSE(t.Garage().isButtons);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 3);
  EXPECT_FLOAT_EQ(t.Garage().cameraFar, chosen);
}

TEST(Garage, NextStoresTheChoiceThenLoadsTheDerbyWhosePauseMenuLeadsBackToTheCarChoice) {
  CarChoice t;
  t.prefs.SetInt(CarOpenKey(7), 1);
  t.prefs.SetFloat(keys::kCameraFar, 420);
  t.prefs.SetInt(keys::kIsFreeRide, 5);  // the start button clears it
  t.Enter();
  t.TapGui(kLeft);
  ASSERT_EQ(t.Garage().carIndex, 7);
  t.PressGui(kNext);
  EXPECT_TRUE(t.Garage().isLoading);
  // Written before the arena has even loaded.
  EXPECT_EQ(t.prefs.GetInt(keys::kCarIndex), 7);
  EXPECT_EQ(t.prefs.GetInt(keys::kIsMultiplayer), 0);
  EXPECT_EQ(t.prefs.GetInt(keys::kIsFreeRide), 0);
  t.Frame();  // the frame after the press draws the caption, whether or not the load ends with it
  EXPECT_TRUE(t.Drawn("Loading..."));
  EXPECT_FALSE(t.Drawn("Next")) << "nothing changes the choice while the derby loads";
  ASSERT_TRUE(t.RunUntilScene("derbytrack1"));
  t.Frame();

  auto* script = t.Find("mainSceneObject").GetComponent<mainSceneScript>();
  ASSERT_TRUE(script->run().playerCar);
  EXPECT_EQ(script->run().playerCar->name, "carJeep8Prefab");
  EXPECT_FLOAT_EQ(t.Find("Camera").GetComponent<Camera>()->farClipPlane, 420);

  t.input.FeedKey("escape", true);
  t.Frame();
  t.input.FeedKey("escape", false);
  t.Frame();
  ASSERT_TRUE(script->isPaused);
  t.TapGui({260, 180, 80, 30});  // the pause menu's garage button
  ASSERT_TRUE(t.RunUntilScene("garage"));
  t.Frame();
  EXPECT_EQ(t.Garage().scene, 1);
  EXPECT_FALSE(t.Find("mainPanel").activeSelf());
  EXPECT_TRUE(t.Drawn("Next"));
  EXPECT_EQ(t.prefs.GetInt(keys::kScene), 0) << "the car choice resets the screen for the next start";
  EXPECT_EQ(t.Garage().carIndex, 7) << "the carousel opens on the car driven";
  ASSERT_TRUE(t.Garage().currentVhicle);
  EXPECT_EQ(t.Garage().currentVhicle->name, "carJeep8Prefab");
}

TEST(Garage, PlayerNameIsTrimmedCutToSixteenCharactersAndNeverEmptied) {
  FrontendWorld t;
  t.Open("garage");
  struct Case {
    const char* typed;
    const char* stored;
  };
  const Case cases[] = {
      {"  Ace  ", "Ace"},
      {"Speedy Gonzales The Great", "Speedy Gonzales"},  // 16 characters end in a blank, trimmed away
      {"   ", "Speedy Gonzales"},                         // an empty name keeps the one before
      {"Ñandú Über Ärger Öl", "Ñandú Über Ärger"},        // characters, not bytes
  };
  for (const Case& c : cases) {
    t.TapUi("buttonName");
    ASSERT_EQ(t.Garage().scene, 5);
    t.TapGui(kNameField);
    t.world.service<Gui>().FeedBackspace(64);
    t.Frame();
    t.world.service<Gui>().FeedText(c.typed);
    t.Frame();
    t.TapGui(kNameOk);
    EXPECT_EQ(t.prefs.GetString(keys::kPlayerName), c.stored) << c.typed;
    EXPECT_EQ(t.Garage().scene, 0);
    EXPECT_TRUE(t.Find("mainPanel").activeSelf());
  }
}

TEST(Garage, LanguageButtonsStoreTheLanguageAndRefreshTheCaptions) {
  FrontendWorld t;
  t.Open("garage");
  EXPECT_EQ(t.UiText("buttonPlay/Text"), "Play");
  auto marked = [&] {
    std::string m;
    for (const char* b : {"buttonEnglish", "buttonGerman", "buttonSpanish"})
      if (t.Find(b).GetComponent<UIButton>()->color == t.Find(b).GetComponent<buttonLangScript>()->chosenColor) m += b;
    return m;
  };
  EXPECT_EQ(marked(), "buttonEnglish") << "the chosen language is marked";
  t.TapUi("buttonGerman");
  EXPECT_EQ(t.prefs.GetInt(keys::kLanguage), 1);
  EXPECT_EQ(marked(), "buttonGerman");
  EXPECT_EQ(t.UiText("buttonPlay/Text"), "Spielen");
  EXPECT_EQ(t.UiText("title/Text/front"), "GARAGE") << "the title's face copies its shadow";
  t.TapUi("buttonSpanish");
  EXPECT_EQ(t.UiText("buttonPlay/Text"), "Jugar");
  EXPECT_EQ(t.UiText("title/Text/front"), "GARAJE");
  EXPECT_EQ(marked(), "buttonSpanish");
  t.TapUi("buttonPlay");
  t.Frame();
  EXPECT_TRUE(t.Drawn("Atrás"));
}

}  // namespace
}  // namespace dw
