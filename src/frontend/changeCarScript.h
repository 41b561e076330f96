#pragma once
// The garage, hub of the game: a small screen machine whose state is `scene`.
//
//   0  main menu: the UI panels scenes[0] (main) or scenes[1] (licences); nothing drawn here
//   1  car choice: carousel, money, Back, Next, Buy, the purchase and not-enough dialogs
//   2  track choice (reached from the lobby's create button)
//   3  options: graphics quality, camera distance, steering method
//   4  multiplayer lobby (comes with multiplayer)
//   5  player name
//
// Screens 1 to 5 are drawn with the immediate-mode GUI on the 480 x 320 canvas. Choices reach
// the play scene only through the preference store: "carIndex", "isMultiplayer" and
// "isFreeRide" before a derby loads; "cameraFar", "isButtons" and the quality level whenever
// the options screen changes them.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/data/Reflection.h"
#include "platform/gui/GuiStyle.h"
#include "platform/net/RoomClient.h"
#include "platform/render/Texture.h"

namespace dw {

class CarCatalogue;
class Gui;
class ScreenTexture;
class ScreenText;
struct AsyncOperation;

class changeCarScript : public Behaviour, public RoomCallbacks {
 public:
  // int, absent = keep the renderer's default: the graphics quality level chosen in options,
  // so the choice survives a restart. The garage applies it when it starts.
  static constexpr int kPlayerNameLength = 16;  // characters
  // The locked car's captions, GUI units: in the band over the turntable, clear of the car.
  static constexpr Rect kLockedCaption{160, 14, 160, 36}, kPriceCaption{160, 48, 160, 30};
  static constexpr int kRoomNameTyped = 24;     // characters the lobby's name field takes
  static constexpr const char* kGameVersion = "0.111";  // the garage's lobby on the room service

  Ref<GameObject> mainCamera;
  std::vector<Ref<GameObject>> scenes;  // 0: main panel, 1: licence panel
  int scene = 0;
  // The carousel is the car catalogue (data/cars.json), in car-index order.
  std::vector<int> carLocked;     // 1 locked, 0 open, per car: open from the start, or by its open key
  int language = 0;
  int isMultiplayer = 0;
  Ref<GameObject> currentVhicle;
  std::string roomName;
  std::shared_ptr<Texture2D> background;
  GuiStyle buttonLeft, buttonRight, buttons, messages, textStyle, loadingStyle, lockedStyle, playerMoneyStyle, camDistStyle;
  std::vector<GuiStyle> tracks;
  std::vector<std::shared_ptr<Texture2D>> trackOpenTexture;
  Ref<ScreenTexture> mainTexture;
  Ref<ScreenText> playerMoneyText;
  Ref<GameObject> circle;
  int carIndex = 0;
  int playerMoney = 0;
  bool isLoading = false;
  bool isBuyMessage = false;
  bool isNotEnough = false;
  bool isNoLicense = false;
  bool isFreerideOpen = false;
  float cameraFar = 100;  // m
  bool isButtons = true, isGyro = false;
  int track = 1;
  Vec2 scrollPosition;
  int scrollY = 5;
  std::string playerName;
  std::string championshipScene = "championship";  // what the main panel's championship button opens

  LangText next, back, buttonBuy, buttonYes, buttonNo, buttonOK, lockedText, sureBuyText, notEnoughText, noLicenseText,
      loadingText, lowText, mediumText, highText, buttonsText, gyroText, chaseForMoneyText, camDistText, hitPointsText, playerNameText, createGame, nameRoom,
      connect;

  void Start() override;
  void Update() override;
  void OnGUI() override;

  void StartButtonClick(int mode);
  void LicensesButtonClick(int mode);
  void OptionsButtonClick();
  void ExitButtonClick();
  void LanguageButtonClick(int lang);
  void NameButtonClick();
  void ChampionshipButtonClick();
  void Prev();
  void Next();
  void setCarParameters();
  void RotateCar();

  void OnJoinedRoom() override;
  void OnRoomRefused(wire::MsgType request, wire::RefuseReason reason) override;

  // A room name as the lobby lists it: without the eight digits the garage appends (a name
  // shorter than that, which no garage makes, shows whole).
  static std::string ListedRoomName(const std::string& name);

  bool locked(int index) const;

  static void Reflect(auto& t) {
    t.field("mainCamera", &changeCarScript::mainCamera)
        .field("scenes", &changeCarScript::scenes)
        .field("scene", &changeCarScript::scene)
        .field("background", &changeCarScript::background)
        .field("buttonLeft", &changeCarScript::buttonLeft)
        .field("buttonRight", &changeCarScript::buttonRight)
        .field("buttons", &changeCarScript::buttons)
        .field("messages", &changeCarScript::messages)
        .field("textStyle", &changeCarScript::textStyle)
        .field("loadingStyle", &changeCarScript::loadingStyle)
        .field("lockedStyle", &changeCarScript::lockedStyle)
        .field("playerMoneyStyle", &changeCarScript::playerMoneyStyle)
        .field("camDistStyle", &changeCarScript::camDistStyle)
        .field("tracks", &changeCarScript::tracks)
        .field("trackOpenTexture", &changeCarScript::trackOpenTexture)
        .field("mainTexture", &changeCarScript::mainTexture)
        .field("playerMoneyText", &changeCarScript::playerMoneyText)
        .field("circle", &changeCarScript::circle)
        .field("isFreerideOpen", &changeCarScript::isFreerideOpen)
        .field("cameraFar", &changeCarScript::cameraFar)
        .field("championshipScene", &changeCarScript::championshipScene)
        .field("next", &changeCarScript::next)
        .field("back", &changeCarScript::back)
        .field("buttonBuy", &changeCarScript::buttonBuy)
        .field("buttonYes", &changeCarScript::buttonYes)
        .field("buttonNo", &changeCarScript::buttonNo)
        .field("buttonOK", &changeCarScript::buttonOK)
        .field("lockedText", &changeCarScript::lockedText)
        .field("sureBuyText", &changeCarScript::sureBuyText)
        .field("notEnoughText", &changeCarScript::notEnoughText)
        .field("noLicenseText", &changeCarScript::noLicenseText)
        .field("loadingText", &changeCarScript::loadingText)
        .field("lowText", &changeCarScript::lowText)
        .field("mediumText", &changeCarScript::mediumText)
        .field("highText", &changeCarScript::highText)
        .field("buttonsText", &changeCarScript::buttonsText)
        .field("chaseForMoneyText", &changeCarScript::chaseForMoneyText)
        .field("gyroText", &changeCarScript::gyroText)
        .field("camDistText", &changeCarScript::camDistText)
        .field("hitPointsText", &changeCarScript::hitPointsText)
        .field("playerNameText", &changeCarScript::playerNameText)
        .field("createGame", &changeCarScript::createGame)
        .field("nameRoom", &changeCarScript::nameRoom)
        .field("connect", &changeCarScript::connect)
        .op("StartButtonClick", &changeCarScript::StartButtonClick)
        .op("LicensesButtonClick", &changeCarScript::LicensesButtonClick)
        .op("OptionsButtonClick", &changeCarScript::OptionsButtonClick)
        .op("ExitButtonClick", &changeCarScript::ExitButtonClick)
        .op("LanguageButtonClick", &changeCarScript::LanguageButtonClick)
        .op("NameButtonClick", &changeCarScript::NameButtonClick)
        .op("ChampionshipButtonClick", &changeCarScript::ChampionshipButtonClick)
        .op("Prev", &changeCarScript::Prev)
        .op("Next", &changeCarScript::Next)
        .op("setCarParameters", &changeCarScript::setCarParameters)
        .op("RotateCar", &changeCarScript::RotateCar);
  }

 private:
  const CarCatalogue& catalogue() const;
  void ReadLockTable();
  void ShowCar();
  void SetCinematic();
  void ShowPanel(int index, bool on);
  void ShowBackground(bool on);
  // "\n<licence name>: <price>$" of the licence `key` as the licence panel sells it; empty when
  // the panel has no such licence.
  std::string LicenceOnSale(const std::string& key) const;
  // The shown car's name from the catalogue and its top speed, mass and hit points as its
  // template builds it.
  void CarFigures(Gui& gui);
  void DialogFrame(Gui& gui);
  void CarChoice(Gui& gui);
  void TrackChoice(Gui& gui);
  void Options(Gui& gui);
  void PlayerName(Gui& gui);
  void Lobby(Gui& gui);
  void LoadTrack(int n);
  void CreateTheRoom();
  std::string lobbyNotice_;  // why the last create or join came back refused
  bool loggedInLobby_ = false;
  int createRetries_ = 0;
  std::shared_ptr<AsyncOperation> load_;
  long switchedFrame_ = -1;  // frame in which a panel button switched the screen
};

}  // namespace dw
