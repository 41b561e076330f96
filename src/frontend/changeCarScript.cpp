#include "frontend/changeCarScript.h"

#include <cmath>

#include "frontend/UI_ButtonScript.h"
#include "frontend/circle.h"
#include "game/CarCatalogue.h"
#include "game/CarState.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/gui/AutoResize.h"
#include "platform/gui/Gui.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/QualitySettings.h"
#include "platform/scenes/SceneManager.h"
#include "platform/ui/ScreenElements.h"
#include "platform/vehicles/CarCameraRig.h"
#include "platform/vehicles/CarController.h"
#include "platform/vehicles/CarNetSync.h"
#include "game/PrefKeys.h"

namespace dw {

DW_COMPONENT(changeCarScript)

namespace {

// Trimmed of blanks and control characters at both ends, inner control characters dropped,
// at most `limit` characters (UTF-8 code points, never a cut sequence).
std::string CleanName(const std::string& raw, int limit) {
  std::string s;
  for (char ch : raw)
    if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f) s.push_back(ch);
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  s = s.substr(b, s.find_last_not_of(' ') - b + 1);
  size_t i = 0;
  for (int n = 0; i < s.size() && n < limit; ++n) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  s.resize(i);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

constexpr size_t kRoomSuffix = 8;  // the digits a created room's name ends in

}  // namespace

const CarCatalogue& changeCarScript::catalogue() const { return world().service<CarCatalogue>(); }

bool changeCarScript::locked(int index) const {
  // An index the lock table does not cover stays locked rather than free.
  return index < 0 || index >= static_cast<int>(carLocked.size()) || carLocked[static_cast<size_t>(index)] != 0;
}

void changeCarScript::ReadLockTable() {
  Prefs& prefs = world().service<Prefs>();
  const CarCatalogue& cars = catalogue();
  carLocked.assign(static_cast<size_t>(cars.size()), 1);
  for (int i = 0; i < cars.size(); ++i) {
    const std::string key = CarOpenKey(i);
    const bool open = cars[i].openFromStart() || (prefs.HasKey(key) && prefs.GetInt(key) != 0);
    carLocked[static_cast<size_t>(i)] = open ? 0 : 1;
  }
}

void changeCarScript::Start() {
  Prefs& prefs = world().service<Prefs>();
  scene = GetOrCreateInt(prefs, keys::kScene, 0);
  GetOrCreateString(prefs, keys::kPlayerName, "player");
  GetOrCreateInt(prefs, keys::kAdcount, 0);
  language = GetOrCreateInt(prefs, keys::kLanguage, 0);

  auto& app = world().service<Application>();
  const int W = app.screenWidth, H = app.screenHeight;
  if (ScreenText* t = playerMoneyText.get()) {
    t->pixelOffset = {W / 2.9f, H / 2.03f};
    t->fontSize = H / 15;
  }

  playerMoney = GetOrCreateInt(prefs, keys::kPlayerMoney, 0);
  for (auto key : keys::kLicences) GetOrCreateInt(prefs, key, 0);
  if (playerMoneyText) playerMoneyText->text = MoneyText(playerMoney);

  ReadLockTable();

  if (ScreenTexture* t = mainTexture.get()) {
    t->depth = -8;
    t->pixelInset = {static_cast<float>(-W / 2), static_cast<float>(-H / 2), static_cast<float>(W), static_cast<float>(H)};
  }

  // Back from a derby the carousel opens on the car the player drove there, so that Next
  // starts the next derby in the same car.
  if (prefs.HasKey(keys::kCarIndex) && catalogue().Has(prefs.GetInt(keys::kCarIndex)))
    carIndex = prefs.GetInt(keys::kCarIndex);
  ShowCar();

  Random& rnd = world().random();
  prefs.SetInt(keys::kIsRain, rnd.Range(0, 3));
  prefs.SetInt(keys::kIsDay, rnd.Range(0, 3));

  for (size_t i = 0; i < tracks.size() && i < trackOpenTexture.size(); ++i)
    tracks[i].Set(&GuiStyle::normal, GuiStyleState{trackOpenTexture[i], Color::White(), tracks[i].normal.textColor});

  cameraFar = GetOrCreateFloat(prefs, keys::kCameraFar, 100);
  if (prefs.HasKey(keys::kIsButtons)) {
    isButtons = prefs.GetInt(keys::kIsButtons) != 0;
    isGyro = !isButtons;
  }
  // The quality chosen in options holds from one run to the next.
  if (prefs.HasKey(keys::kQualityLevel)) QualitySettings::SetQualityLevel(prefs.GetInt(keys::kQualityLevel));
  playerName = prefs.GetString(keys::kPlayerName);
}

void changeCarScript::Update() {
  // Licence purchases on the panel change the money too; the read-out follows the store. It
  // belongs to the main panel: the car choice and the licence panel show money of their own.
  if (ScreenText* t = playerMoneyText.get()) {
    t->text = MoneyText(world().service<Prefs>().GetInt(keys::kPlayerMoney));
    const bool mainPanelUp = !scenes.empty() && scenes[0] && scenes[0]->activeInHierarchy();
    if (t->enabled() != mainPanelUp) t->SetEnabled(mainPanelUp);
  }
}

void changeCarScript::SetCinematic() {
  if (!mainCamera) return;
  auto* rig = mainCamera->GetComponentInChildren<CarCameraRig>();
  if (!rig) rig = mainCamera->GetComponentInParent<CarCameraRig>();
  if (rig) rig->SetCinematic(true);
}

void changeCarScript::ShowCar() {
  if (GameObject* old = currentVhicle.get()) world().Destroy(*old);
  currentVhicle = nullptr;
  const std::string& name = catalogue().TemplateOf(carIndex);
  if (name.empty()) return;
  GameObject* car = world().service<SceneManager>().Instantiate(name, transform().position(), transform().rotation());
  if (!car) return;
  currentVhicle = car;
  for (CarNetSync* n : car->GetComponentsInChildren<CarNetSync>(true)) n->SetEnabled(false);
  // A car on show stands on the turntable: no keys or touches drive it off, gravity does not
  // drop it through the disc, and the disc turns it.
  if (auto* cc = car->GetComponent<CarController>()) cc->canControl = false;
  if (auto* body = car->GetComponent<Rigidbody>()) body->SetKinematic(true);
  if (circle)
    if (auto* disc = circle->GetComponent<dw::circle>()) disc->car = car;
  if (mainCamera) {
    auto* rig = mainCamera->GetComponentInChildren<CarCameraRig>();
    if (!rig) rig = mainCamera->GetComponentInParent<CarCameraRig>();
    if (rig) {
      rig->SetPlayerCar(*car);
      rig->SetCinematic(true);
    }
  }
  setCarParameters();
}

void changeCarScript::setCarParameters() {
  if (currentVhicle)
    if (auto* state = currentVhicle->GetComponent<CarState>()) state->human = true;
}

void changeCarScript::RotateCar() {
  if (circle) {
    if (auto* disc = circle->GetComponent<dw::circle>()) {
      disc->Turn(1);
      return;
    }
    circle->transform().Rotate(Vec3::Up(), 1, Space::World);
  }
  if (currentVhicle) currentVhicle->transform().Rotate(Vec3::Up(), 1, Space::World);
}

void changeCarScript::ShowPanel(int index, bool on) {
  if (index < 0 || index >= static_cast<int>(scenes.size())) return;
  if (GameObject* p = scenes[static_cast<size_t>(index)].get()) p->SetActive(on);
}

void changeCarScript::ShowBackground(bool on) {
  if (mainTexture) mainTexture->SetEnabled(on);
}

// ---- operations of the main panel -------------------------------------------------------------

void changeCarScript::StartButtonClick(int mode) {
  Prefs& prefs = world().service<Prefs>();
  prefs.SetInt(keys::kIsFreeRide, 0);
  prefs.SetInt(keys::kIsMultiplayer, mode);
  isMultiplayer = mode;
  ShowPanel(scene, false);
  scene = 1;
  switchedFrame_ = time().frameCount;
  SetCinematic();
  playerMoney = prefs.GetInt(keys::kPlayerMoney);
  // Licences bought since the garage started open their vehicles: read the open keys again.
  ReadLockTable();
}

void changeCarScript::LicensesButtonClick(int) {
  ShowPanel(scene, false);
  ShowPanel(1, true);
}

void changeCarScript::OptionsButtonClick() {
  ShowPanel(scene, false);
  scene = 3;
  switchedFrame_ = time().frameCount;
}

void changeCarScript::ExitButtonClick() { world().service<Application>().Quit(); }

void changeCarScript::LanguageButtonClick(int lang) {
  world().service<Prefs>().SetInt(keys::kLanguage, lang);
  language = lang;
  // Switching the panel off and on makes every caption on it read the language again.
  ShowPanel(0, false);
  ShowPanel(0, true);
}

void changeCarScript::NameButtonClick() {
  ShowPanel(scene, false);
  scene = 5;
  switchedFrame_ = time().frameCount;
  playerName = world().service<Prefs>().GetString(keys::kPlayerName);
}

void changeCarScript::ChampionshipButtonClick() {
  if (!championshipScene.empty()) world().service<SceneManager>().LoadScene(championshipScene);
}

void changeCarScript::Prev() {
  scene = 0;
  ShowPanel(1, false);
  ShowPanel(0, true);
}

void changeCarScript::Next() {
  if (isLoading) return;  // one load at a time: a second press must not start another
  Prefs& prefs = world().service<Prefs>();
  if (prefs.GetInt(keys::kIsFreeRide) != 0) return;
  if (isMultiplayer == 0) {
    prefs.SetInt(keys::kCarIndex, carIndex);
    isLoading = true;
    load_ = world().service<SceneManager>().LoadSceneAsync("derbytrack1");
  } else if (isMultiplayer == 1) {
    prefs.SetInt(keys::kCarIndex, carIndex);
    scene = 4;
  }
}

void changeCarScript::LoadTrack(int n) {
  isLoading = true;
  if (isMultiplayer == 0) {
    load_ = world().service<SceneManager>().LoadSceneAsync("derbytrack" + std::to_string(n));
  } else {
    track = n;
    createRetries_ = 0;
    CreateTheRoom();
  }
}

// ---- the screens --------------------------------------------------------------------------------

void changeCarScript::OnGUI() {
  // A panel button pressed this frame switched the screen; the same touch must not also press
  // what the new screen draws under it.
  if (switchedFrame_ == time().frameCount) return;
  Gui& gui = Gui::Of(*this);
  AutoResize(gui, 480, 320);
  switch (scene) {
    case 1:
      if (!isFreerideOpen) CarChoice(gui);
      break;
    case 2:
      if (!isFreerideOpen) TrackChoice(gui);
      break;
    case 3:
      if (!isFreerideOpen) Options(gui);
      break;
    case 4:
      Lobby(gui);
      break;
    case 5:
      PlayerName(gui);
      break;
    default:
      break;
  }
}

std::string changeCarScript::LicenceOnSale(const std::string& key) const {
  // The licence panel is the one place that knows each licence's name and price; it is
  // hidden while the car choice is up.
  for (GameObject* g : world().objects())
    if (const auto* b = g->GetComponent<UI_ButtonScript>(); b && b->buttonID == key)
      return "\n" + b->buttonText.Get(language) + ": " + MoneyText(b->price);
  return {};
}

void changeCarScript::CarFigures(Gui& gui) {
  const CarCatalogue& cars = catalogue();
  if (!cars.Has(carIndex)) return;
  // Top left, one figure a line, clear of the locked caption and the money.
  float y = 6;
  auto line = [&](const std::string& text, float height) {
    gui.Label({6, y, 150, height}, text, textStyle);
    y += height;
  };
  line(cars[carIndex].name.Get(language), 24);
  GameObject* car = currentVhicle.get();
  if (!car) return;
  auto figure = [&](float value, const std::string& unit) {
    line(std::to_string(static_cast<int>(std::lround(value))) + " " + unit, 18);
  };
  if (const auto* c = car->GetComponent<CarController>()) figure(c->maxSpeed, "km/h");
  if (const auto* r = car->GetComponent<Rigidbody>()) figure(r->mass(), "kg");
  if (const auto* s = car->GetComponent<CarState>()) figure(s->hitPoints, hitPointsText.Get(language));
}

void changeCarScript::DialogFrame(Gui& gui) {
  const Rect frame{120, 80, 240, 160};
  gui.DrawTexture(frame, background.get());
  gui.Box(frame, "");
}

void changeCarScript::CarChoice(Gui& gui) {
  Prefs& prefs = world().service<Prefs>();
  prefs.SetInt(keys::kScene, 0);
  ShowPanel(0, false);
  ShowBackground(false);

  auto dialogOpen = [&] { return isBuyMessage || isNotEnough; };
  const CarCatalogue& cars = catalogue();
  const int count = cars.size();
  // The car on the turntable, which the arrows may change in the middle of this pass.
  auto shown = [&]() -> const CarEntry& {
    static const CarEntry none;
    return cars.Has(carIndex) ? cars[carIndex] : none;
  };
  auto captions = [&] {
    // Above the turntable, not across it: the car being sold stays in view.
    gui.Label(kLockedCaption, lockedText.Get(language), lockedStyle);
    gui.Label(kPriceCaption, MoneyText(shown().price), lockedStyle);
  };
  const Rect moneyRect{320, 40, 160, 20};

  if (isLoading) {
    // The derby is on its way and "carIndex" is stored: nothing here may change the choice now.
    gui.Label(moneyRect, MoneyText(playerMoney), playerMoneyStyle);
    gui.Label({190, 155, 100, 30}, loadingText.Get(language), loadingStyle);
    return;
  }

  CarFigures(gui);
  const bool forSale = shown().forSale;
  if (locked(carIndex) && forSale && !dialogOpen()) captions();
  gui.Label(moneyRect, MoneyText(playerMoney), playerMoneyStyle);

  if (!dialogOpen() && count > 0) {
    int step = 0;
    if (gui.Button({20, 130, 30, 30}, "", buttonLeft)) step = -1;
    if (gui.Button({430, 130, 30, 30}, "", buttonRight)) step = 1;
    if (step != 0) {
      carIndex = ((carIndex + step) % count + count) % count;
      ShowCar();
    }
  }

  if (gui.Button({6, 285, 70, 30}, back.Get(language), buttons)) {
    Prev();
    return;
  }
  if (!locked(carIndex) && gui.Button({405, 285, 70, 30}, next.Get(language), buttons)) {
    Next();
    if (scene != 1) return;
  }
  if (locked(carIndex) && forSale && gui.Button({200, 275, 80, 40}, buttonBuy.Get(language), buttons)) {
    playerMoney = prefs.GetInt(keys::kPlayerMoney);
    // Money equal to the price is enough.
    if (playerMoney < shown().price)
      isNotEnough = true;
    else
      isBuyMessage = true;
  }

  if (const std::string& licence = shown().licence; !licence.empty()) {
    if (prefs.GetInt(licence) == 0)
      isNoLicense = true;
    else if (locked(carIndex) && !dialogOpen())
      captions();
  }
  if (isNoLicense) {
    DialogFrame(gui);
    gui.Label({120, 120, 240, 60}, noLicenseText.Get(language) + LicenceOnSale(shown().licence), messages);
  }
  isNoLicense = false;

  if (isBuyMessage) {
    DialogFrame(gui);
    gui.Label({120, 100, 240, 60}, sureBuyText.Get(language), messages);
    if (gui.Button({140, 180, 80, 40}, buttonYes.Get(language), buttons)) {
      isBuyMessage = false;
      const int price = shown().price;
      playerMoney = prefs.GetInt(keys::kPlayerMoney);
      if (!locked(carIndex)) {
        // Opened meanwhile (the dialog stays open across a visit elsewhere): nothing to pay.
      } else if (playerMoney < price) {
        isNotEnough = true;  // spent meanwhile, on a licence say
      } else {
        carLocked[static_cast<size_t>(carIndex)] = 0;
        prefs.SetInt(CarOpenKey(carIndex), 1);
        playerMoney = ChangeMoney(prefs, -price);
      }
    }
    if (gui.Button({260, 180, 80, 40}, buttonNo.Get(language), buttons)) isBuyMessage = false;
  }
  if (isNotEnough) {
    DialogFrame(gui);
    gui.Label({120, 100, 240, 60}, notEnoughText.Get(language), messages);
    if (gui.Button({220, 175, 50, 55}, buttonOK.Get(language), buttons)) isNotEnough = false;
  }
}

void changeCarScript::TrackChoice(Gui& gui) {
  world().service<Prefs>().SetInt(keys::kScene, 0);
  ShowBackground(true);
  if (isLoading) {
    gui.Label({190, 155, 100, 30}, loadingText.Get(language), loadingStyle);
    return;
  }
  static const Rect kTracks[4] = {{80, 50, 120, 100}, {280, 50, 120, 100}, {80, 180, 120, 100}, {280, 180, 120, 100}};
  for (int i = 0; i < 4; ++i) {
    const GuiStyle& style = i < static_cast<int>(tracks.size()) ? tracks[static_cast<size_t>(i)] : buttons;
    if (gui.Button(kTracks[i], "", style)) {
      LoadTrack(i + 1);
      return;
    }
  }
  if (gui.Button({6, 285, 70, 30}, back.Get(language), buttons)) {
    if (isMultiplayer == 1) {
      scene = 4;
      Lobby(gui);
    } else {
      scene = 1;
    }
  }
}

void changeCarScript::Options(Gui& gui) {
  Prefs& prefs = world().service<Prefs>();
  prefs.SetInt(keys::kScene, 0);
  gui.Label({190, 220, 100, 30}, camDistText.Get(language), camDistStyle);
  cameraFar = gui.HorizontalSlider({120, 260, 240, 40}, cameraFar, 100, 1000);
  // The slider alone does not say how far the player will see.
  gui.Label({365, 255, 80, 30}, std::to_string(static_cast<int>(std::lround(cameraFar))) + " m", camDistStyle);

  // Each toggle acts whenever it reads on after the pass, and each reads the live setting, so
  // the quality toggles and the steering toggles behave as radio groups.
  auto quality = [&](Rect r, int level, const LangText& text) {
    if (gui.Toggle(r, QualitySettings::GetQualityLevel() == level, text.Get(language), buttons)) {
      QualitySettings::SetQualityLevel(level);
      prefs.SetInt(keys::kQualityLevel, level);
    }
  };
  quality({170, 10, 140, 40}, 0, lowText);
  quality({170, 60, 140, 40}, 3, mediumText);
  quality({170, 110, 140, 40}, 4, highText);
  if (gui.Toggle({80, 160, 130, 40}, isGyro, gyroText.Get(language), buttons)) {
    prefs.SetInt(keys::kIsButtons, 0);
    isButtons = false;
    isGyro = true;
  }
  if (gui.Toggle({260, 160, 130, 40}, isButtons, buttonsText.Get(language), buttons)) {
    prefs.SetInt(keys::kIsButtons, 1);
    isButtons = true;
    isGyro = false;
  }
  // The city's police chase for money: the last wanted star going out pays 100.
  const bool forMoney = gui.Toggle({330, 10, 140, 40}, prefs.GetInt(keys::kRaceIndex) == 1,
                                   chaseForMoneyText.Get(language), buttons);
  prefs.SetInt(keys::kRaceIndex, forMoney ? 1 : 0);
  if (gui.Button({6, 285, 70, 30}, back.Get(language), buttons)) {
    prefs.SetFloat(keys::kCameraFar, cameraFar);
    scene = 0;
    ShowPanel(0, true);
  }
}

void changeCarScript::PlayerName(Gui& gui) {
  ShowBackground(true);
  DialogFrame(gui);
  gui.Label({120, 85, 240, 60}, playerNameText.Get(language), messages);
  playerName = gui.TextField({180, 150, 120, 25}, playerName, kPlayerNameLength);
  if (gui.Button({220, 195, 50, 25}, buttonOK.Get(language), buttons)) {
    Prefs& prefs = world().service<Prefs>();
    // The name travels to other players' screens: keep it short and printable, and an empty
    // entry keeps the name the player had.
    const std::string name = CleanName(playerName, kPlayerNameLength);
    if (!name.empty()) prefs.SetString(keys::kPlayerName, name);
    playerName = prefs.GetString(keys::kPlayerName);
    scene = 0;
    ShowPanel(0, true);
  }
}

}  // namespace dw

namespace dw {

// ---- the multiplayer lobby, screen 4 ------------------------------------------------------------

std::string changeCarScript::ListedRoomName(const std::string& name) {
  if (Utf8Length(name) < kRoomSuffix) return name;
  std::string shown = name;
  for (size_t i = 0; i < kRoomSuffix; ++i) PopUtf8(shown);
  return shown;
}

void changeCarScript::Lobby(Gui& gui) {
  scrollY = 5;
  RoomClient& net = world().service<RoomClient>();
  net.automaticallySyncScene = true;
  if (net.spawnTemplates.empty()) net.spawnTemplates = catalogue().TemplateNames();
  // Asked every pass; the client ignores it while a connect is under way or waiting to retry.
  if (!net.connected()) net.ConnectUsingSettings(kGameVersion);
  gui.LayoutLabel(net.stateName());
  if (!lobbyNotice_.empty()) gui.LayoutLabel(lobbyNotice_);
  const bool inLobby = net.insideLobby();
  if (inLobby != loggedInLobby_) {
    loggedInLobby_ = inLobby;
    if (inLobby) Log::Info("inLobby");
  }
  // Back is there even before the lobby is: a service that never answers must not keep the
  // player on this screen.
  auto backButton = [&] {
    if (!gui.Button({6, 285, 70, 30}, back.Get(language), buttons)) return false;
    net.Disconnect();
    loggedInLobby_ = false;
    lobbyNotice_.clear();
    scene = 1;
    return true;
  };
  if (!inLobby) {
    backButton();
    return;
  }

  gui.Box({10, 10, 460, 80}, "");
  gui.Label({160, 20, 160, 20}, createGame.Get(language), textStyle);
  gui.Label({20, 50, 120, 20}, nameRoom.Get(language), textStyle);
  roomName = gui.TextField({150, 50, 128, 25}, roomName, kRoomNameTyped);
  if (gui.Button({295, 50, 160, 25}, createGame.Get(language), buttons)) {
    const int number = world().random().Range(10000000, 99999990);
    // The name must fit the wire (64 bytes) with its digits; what the player typed gives way.
    while (!roomName.empty() && roomName.size() + kRoomSuffix > wire::kMaxRoomName) PopUtf8(roomName);
    roomName += std::to_string(number);
    lobbyNotice_.clear();
    scene = 2;
    return;
  }

  gui.Box({10, 100, 460, 180}, "");
  const std::vector<wire::RoomInfo>& rooms = net.roomList();
  // The content grows with its rows, so every room can be scrolled to.
  const float contentHeight = std::max(130.0f, static_cast<float>(rooms.size()) * 30 + 5);
  scrollPosition = gui.BeginScrollView({15, 100, 450, 130}, scrollPosition, {0, 0, 450, contentHeight});
  std::string join;
  for (const wire::RoomInfo& room : rooms) {
    const float y = static_cast<float>(scrollY);
    gui.Label({5, y, 128, 25}, ListedRoomName(room.name), textStyle);
    gui.Label({180, y, 90, 25}, "Players  " + std::to_string(room.players) + "/" + std::to_string(room.maxPlayers), textStyle);
    if (gui.Button({360, y, 90, 25}, connect.Get(language), buttons)) join = room.name;
    scrollY += 30;
  }
  gui.EndScrollView();
  if (!join.empty()) {
    lobbyNotice_.clear();
    net.JoinRoom(join);
  }
  backButton();
}

void changeCarScript::CreateTheRoom() {
  if (world().service<RoomClient>().CreateRoom(roomName, 5)) return;
  // Not in the lobby any more, or a name the service cannot carry: back to the lobby, which
  // shows the connection's state.
  isLoading = false;
  lobbyNotice_ = "the room could not be created";
  scene = 4;
}

void changeCarScript::OnJoinedRoom() {
  lobbyNotice_.clear();
  world().service<RoomClient>().LoadLevel("derbytrack" + std::to_string(track));
}

void changeCarScript::OnRoomRefused(wire::MsgType request, wire::RefuseReason reason) {
  if (request == wire::MsgType::CreateRoom && reason == wire::RefuseReason::RoomExists && createRetries_ < 5) {
    // Someone has the name: the same typed part with new digits.
    ++createRetries_;
    for (size_t i = 0; i < kRoomSuffix; ++i) PopUtf8(roomName);
    roomName += std::to_string(world().random().Range(10000000, 99999990));
    CreateTheRoom();
    return;
  }
  isLoading = false;
  lobbyNotice_ = wire::RefuseReasonName(reason);
  if (scene == 2) scene = 4;
}

}  // namespace dw
