#pragma once
// The driver of a play scene (arena or city): on start it reads the hand-over keys, spawns the
// player's car and the derby bots, gives each bot its targets, opens the chosen vehicle's
// mission group, lays out the HUD for the screen and wires the driving buttons; then it keeps
// the HUD current and runs the pause menu and the end of a run. The run it begins (the player's
// car, the bots, the place, the HUD's money) is the world's DerbyRun, which the cars, the
// cameras and the result screen read; it ends when the scene goes.
#include <memory>
#include <vector>

#include "game/DerbyRun.h"
#include "platform/core/Behaviour.h"
#include "platform/data/Reflection.h"
#include "platform/gui/GuiStyle.h"

namespace dw {

class ScreenTexture;
class ScreenText;
class UIPanel;
class UIText;

class mainSceneScript : public Behaviour {
 public:
  Ref<GameObject> minimapCamera;
  TemplateRef carMarkerTemplate;  // data: "carMarker", the marker's template
  Ref<GameObject> carMarker;      // after start: the marker instance on the player's car
  Ref<GameObject> compas;
  Ref<GameObject> compasTarget;
  std::vector<TemplateRef> vehicles;  // the cars bots are drawn from; none named: every car of the catalogue
  int botsCount = 4;
  // A derby of 32 cars is already a crowd; more only buries the contact solver.
  static constexpr int kMaxBots = 31;
  int currentVehicleIndex = 0;
  std::vector<Ref<GameObject>> playerResps;
  std::vector<Ref<GameObject>> missionTypes;  // the scene's mission groups; a car drives in the one its catalogue entry names
  std::vector<Ref<GameObject>> missions;
  Ref<ScreenTexture> buttonGo, buttonUp, buttonDown, buttonLeft, buttonRight;
  Ref<ScreenTexture> healthBar, healthBarColor;
  GuiStyle buttons, winLosePause, overMessageStyle;
  LangText pauseText, restartText, garageText, youLoseText;
  Ref<ScreenText> fivePoints;
  Ref<ScreenText> roundMoneyText;
  bool isPaused = false;
  bool isGameOver = false;
  float timeToCloseReward = 0;
  int language = 0;
  bool isInProgress = false;
  Ref<GameObject> camera;
  Ref<UIText> playerMoneyText;
  // The HUD's own corner: the pause and camera buttons and the money panel, which no rule
  // places, laid out with the minimap for the screen at start (see HudUnit).
  Ref<ScreenTexture> pauseButton, cameraButton;
  Ref<UIPanel> moneyPanel;
  // The police chase's wanted level, laid out with the HUD: a row of star slots, first to
  // fifth, each holding its lit star over its dimmed one. The scene names them; an arena
  // without police names none.
  std::vector<Ref<ScreenTexture>> wantedStars, wantedStarsDimmed;

  // Pixels per unit of the HUD's corner: the GUI canvas's letterbox scale, the smaller of
  // W / 480 and H / 320, so the corner keeps its shape and fits beside the driving buttons
  // and the health bar (which scale with the width) at every landscape size.
  static float HudUnit(int screenWidth, int screenHeight);
  static constexpr float kHudMargin = 8, kMinimapSide = 96, kCornerButton = 36;  // HUD units
  static constexpr float kMoneyWidth = 96, kMoneyHeight = 28, kMoneyFont = 18;   // HUD units
  static constexpr float kWantedStar = 28, kWantedStarGap = 2;                    // HUD units
  // An arena whose cars stand in the scene names them here: the player's car and the bots,
  // among its placed cars. A single-player run then spawns nothing and drives these (the
  // player's car of the garage's choice is not used); botsCount gives way to the bots named.
  Ref<GameObject> currentVhicle;
  std::vector<Ref<GameObject>> bots;

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnGUI() override;
  // Leaving the scene (or the end of a headless run) prints every car's hit points.
  void OnDestroy() override;

  // The on-screen pause button.
  void ButtonPauseClick();

  // The run this scene began at its start.
  DerbyRun& run() const;

  // Spawn point entry for bot i (0-based): entries from 1 upwards, skipping the player's own.
  static int BotSpawnIndex(int bot, int playerIndex);

  static void Reflect(auto& t) {
    t.field("minimapCamera", &mainSceneScript::minimapCamera)
        .field("carMarker", &mainSceneScript::carMarkerTemplate)
        .field("compas", &mainSceneScript::compas)
        .field("compasTarget", &mainSceneScript::compasTarget)
        .field("vehicles", &mainSceneScript::vehicles)
        .field("botsCount", &mainSceneScript::botsCount, 0, kMaxBots)
        .field("playerResps", &mainSceneScript::playerResps)
        .field("missionTypes", &mainSceneScript::missionTypes)
        .field("buttonGo", &mainSceneScript::buttonGo)
        .field("buttonUp", &mainSceneScript::buttonUp)
        .field("buttonDown", &mainSceneScript::buttonDown)
        .field("buttonLeft", &mainSceneScript::buttonLeft)
        .field("buttonRight", &mainSceneScript::buttonRight)
        .field("healthBar", &mainSceneScript::healthBar)
        .field("healthBarColor", &mainSceneScript::healthBarColor)
        .field("buttons", &mainSceneScript::buttons)
        .field("winLosePause", &mainSceneScript::winLosePause)
        .field("overMessageStyle", &mainSceneScript::overMessageStyle)
        .field("pauseText", &mainSceneScript::pauseText)
        .field("restartText", &mainSceneScript::restartText)
        .field("garageText", &mainSceneScript::garageText)
        .field("youLoseText", &mainSceneScript::youLoseText)
        .field("fivePoints", &mainSceneScript::fivePoints)
        .field("roundMoneyText", &mainSceneScript::roundMoneyText)
        .field("isGameOver", &mainSceneScript::isGameOver)
        .field("camera", &mainSceneScript::camera)
        .field("playerMoneyText", &mainSceneScript::playerMoneyText)
        .field("pauseButton", &mainSceneScript::pauseButton)
        .field("cameraButton", &mainSceneScript::cameraButton)
        .field("moneyPanel", &mainSceneScript::moneyPanel)
        .field("wantedStars", &mainSceneScript::wantedStars)
        .field("wantedStarsDimmed", &mainSceneScript::wantedStarsDimmed)
        .field("currentVhicle", &mainSceneScript::currentVhicle)
        .field("bots", &mainSceneScript::bots)
        .op("ButtonPauseClick", &mainSceneScript::ButtonPauseClick);
  }

 private:
  void SpawnSinglePlayer();
  void DrivePlacedCars();
  // What the player's car gets, spawned or placed: the camera, the marker, the wheel.
  void TakeTheWheel(GameObject& car);
  // What bot i (0-based) gets, spawned or placed: its billboard, its name, no "Player" tag.
  void EnlistBot(GameObject& bot, int i);
  // Every bot's targets (the player, the other bots, the player again) and its first aim.
  void GiveTargets();
  void SpawnNetworked();
  // The pose of spawn point i; false when there is no such point.
  bool SpawnPose(int i, Vec3& position, Quat& rotation) const;
  // The spawn point of this player in a networked run.
  int networkSpawnIndex() const;
  void Respawn();
  void LeaveTheRoom();
  void LayOutHud();
  void LayOutHudCorner(int W, int H);
  void LayOutWantedStars(int W, int H);
  void GoToGarage(bool async);
  float playerHitPoints() const;
  bool playerAlive() const;
  Ref<GameObject> missionSpawn_;  // the chosen car's mission group's "spawn" marker, if any
  bool began_ = false;  // this script's Start registered the world's run
};

}  // namespace dw
