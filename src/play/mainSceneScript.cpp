#include "play/mainSceneScript.h"

#include "play/CarCameras.h"

#include <algorithm>
#include <cstdio>

#include "game/CarCatalogue.h"
#include "game/DerbyRun.h"
#include "platform/ads/Ads.h"
#include "platform/core/Log.h"
#include "platform/core/Application.h"
#include "platform/core/World.h"
#include "platform/gui/AutoResize.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/net/NetView.h"
#include "platform/net/RoomClient.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Camera.h"
#include "platform/scenes/SceneManager.h"
#include "platform/ui/ScreenElements.h"
#include "platform/ui/UIPanel.h"
#include "platform/vehicles/CarCameraRig.h"
#include "platform/vehicles/CarController.h"
#include "play/CarCameras.h"
#include "play/CarControl.h"
#include "play/GetMobileInput.h"
#include "play/Kest_QuarnNetwork.h"
#include "game/PrefKeys.h"
#include "play/playerPlaceScript.h"

namespace dw {

DW_COMPONENT(mainSceneScript)

int mainSceneScript::BotSpawnIndex(int bot, int playerIndex) {
  // Bots fill the entries from 1 upwards; the player's own entry is passed over, so no bot is
  // ever dropped onto the player's car.
  int idx = bot + 1;
  if (playerIndex >= 1 && idx >= playerIndex) ++idx;
  return idx;
}

void mainSceneScript::Start() {
  Prefs& prefs = world().service<Prefs>();
  language = GetOrCreateInt(prefs, keys::kLanguage, 0);
  DerbyRun& run = world().emplaceService<DerbyRun>();
  began_ = true;
  run.place = botsCount + 1;
  run.lastHit = static_cast<float>(time().time);  // the quiet clock starts with the derby
  GetOrCreateInt(prefs, keys::kCarIndex, 0);
  GetOrCreateInt(prefs, keys::kIsMultiplayer, 0);
  run.isMultiplayer = prefs.GetInt(keys::kIsMultiplayer);
  run.playerMoney = prefs.GetInt(keys::kPlayerMoney);
  // A stored index the catalogue does not know (a car removed since) drives the first car.
  const CarCatalogue& cars = world().service<CarCatalogue>();
  currentVehicleIndex = cars.StoredIndex(prefs.GetInt(keys::kCarIndex));

  // The chosen car's mission group, the first of the scene's groups of that name.
  const std::string groupName = cars.Has(currentVehicleIndex) ? cars[currentVehicleIndex].missionGroup : std::string();
  run.isDerby = groupName.empty();
  for (const Ref<GameObject>& group : missionTypes) {
    if (groupName.empty() || !group || group->name != groupName) continue;
    group->SetActive(true);
    // A mission vehicle starts where its work is: its group's "spawn" marker, when it has one.
    if (Transform* spawn = group->transform().Find("spawn")) missionSpawn_ = &spawn->gameObject();
    std::vector<GameObject*> stack{group.get()};
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      if (!g->activeInHierarchy()) continue;
      if (g->CompareTag("mission")) missions.emplace_back(g);
      const auto& kids = g->transform().children();
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
    break;
  }

  // An arena started straight from the command line has no stored distance: reading the
  // absent key's 0 would clip the whole view away, so the scene's own far plane stays.
  // Every view the player drives by takes it: the scene's camera and the camera button's views
  // (the overhead maps keep their own range, which their height needs).
  if (prefs.HasKey(keys::kCameraFar)) {
    const float far = prefs.GetFloat(keys::kCameraFar);
    if (camera)
      if (Camera* cam = camera->GetComponentInChildren<Camera>()) cam->farClipPlane = far;
    for (CarCameras* views : world().FindObjectsOfType<CarCameras>())
      if (Camera* cam = views->GetComponent<Camera>()) cam->farClipPlane = far;
  }

  if (run.isMultiplayer == 0) {
    if (currentVhicle)
      DrivePlacedCars();
    else
      SpawnSinglePlayer();
  } else if (run.isMultiplayer == 1) {
    SpawnNetworked();
  }
  LayOutHud();

  if (GameObject* car = run.playerCar.get())
    if (auto* in = car->GetComponent<GetMobileInput>()) {
      in->throttleButton = buttonUp;
      in->brakeButton = buttonDown;
      in->leftButton = buttonLeft;
      in->rightButton = buttonRight;
      // The steering choice made in the garage's options holds in play.
      if (prefs.HasKey(keys::kIsButtons)) in->isButtons = prefs.GetInt(keys::kIsButtons) != 0;
    }
}

DerbyRun& mainSceneScript::run() const { return world().service<DerbyRun>(); }

bool mainSceneScript::SpawnPose(int i, Vec3& position, Quat& rotation) const {
  if (i < 0 || i >= static_cast<int>(playerResps.size()) || !playerResps[static_cast<size_t>(i)]) return false;
  const Transform& t = playerResps[static_cast<size_t>(i)]->transform();
  position = t.position();
  rotation = t.rotation();
  return true;
}

int mainSceneScript::networkSpawnIndex() const {
  // The slot, not the room's player count: once an earlier joiner has left, a count would give
  // the next one a spawn point a car is standing on. Slots are unique in the room.
  const auto* net = world().findService<RoomClient>();
  return net && net->inRoom() ? net->room().slot : 0;
}

void mainSceneScript::SpawnNetworked() {
  Vec3 p;
  Quat r = Quat::Identity();
  const int k = networkSpawnIndex();
  if (!SpawnPose(k, p, r)) {
    Log::Warning("mainSceneScript: no spawn point " + std::to_string(k) + " for this player's slot");
    return;
  }
  const CarCatalogue& cars = world().service<CarCatalogue>();
  if (!cars.Has(currentVehicleIndex)) return;
  GameObject* car = world().service<RoomClient>().InstantiateNetworked(cars.TemplateOf(currentVehicleIndex), p, r);
  run().playerCar = car;
  if (!car) return;
  if (auto* cc = car->GetComponent<CarControl>()) {
    cc->human = true;
    cc->reportName = "player";
  }
  if (camera)
    if (auto* rig = camera->GetComponentInChildren<CarCameraRig>()) rig->SetPlayerCar(*car);
}

void mainSceneScript::SpawnSinglePlayer() {
  auto& scenes = world().service<SceneManager>();
  DerbyRun& run = this->run();
  std::vector<Ref<GameObject>>& spawned = run.bots;
  const int spawns = static_cast<int>(playerResps.size());
  auto spawnPose = [&](int i, Vec3& p, Quat& r) {
    // A car index past the spawn points falls back to the first entry.
    if (i < 0 || i >= spawns) i = 0;
    if (!SpawnPose(i, p, r)) {
      p = {};
      r = Quat::Identity();
    }
  };
  Vec3 p;
  Quat r;
  const int playerSpawn = currentVehicleIndex < spawns ? currentVehicleIndex : 0;
  spawnPose(playerSpawn, p, r);
  if (const GameObject* spawn = missionSpawn_.get()) {
    p = spawn->transform().position();
    r = spawn->transform().rotation();
  }
  const CarCatalogue& cars = world().service<CarCatalogue>();
  GameObject* car = cars.Has(currentVehicleIndex) ? scenes.Instantiate(cars.TemplateOf(currentVehicleIndex), p, r) : nullptr;
  if (!car) return;
  TakeTheWheel(*car);

  if (!run.isDerby) return;  // a mission vehicle drives the city alone
  std::vector<std::string> pool;
  for (const TemplateRef& v : vehicles) pool.push_back(v.name);
  if (pool.empty())
    for (const CarEntry& c : cars.cars()) pool.push_back(c.templateName.name);
  // Every bot gets a spawn point of its own, apart from the player's: two cars placed on one
  // point start inside each other.
  if (spawns > 0 && botsCount > spawns - 1) {
    Log::Warning("mainSceneScript: " + std::to_string(botsCount) + " bots but " + std::to_string(spawns) +
                 " spawn points; " + std::to_string(spawns - 1) + " bots spawn");
    botsCount = spawns - 1;
    world().service<DerbyRun>().place = botsCount + 1;  // the place counter counts the cars that race
  }
  Random& rnd = world().random();
  for (int i = 0; i < botsCount; ++i) {
    const int n = rnd.Range(0, static_cast<int>(pool.size()));
    spawnPose(BotSpawnIndex(i, playerSpawn), p, r);
    GameObject* bot = pool.empty() ? nullptr : scenes.Instantiate(pool[static_cast<size_t>(n)], p, r);
    spawned.emplace_back(bot);
    if (bot) EnlistBot(*bot, i);
  }
  GiveTargets();
}

void mainSceneScript::DrivePlacedCars() {
  DerbyRun& run = this->run();
  TakeTheWheel(*currentVhicle);
  for (const Ref<GameObject>& bot : bots) {
    // A placed car already switched off is not in this derby.
    if (!bot || bot == currentVhicle || !bot->activeInHierarchy()) continue;
    EnlistBot(*bot, static_cast<int>(run.bots.size()));
    run.bots.push_back(bot);
  }
  run.place = static_cast<int>(run.bots.size()) + 1;
  GiveTargets();
}

void mainSceneScript::TakeTheWheel(GameObject& car) {
  run().playerCar = &car;
  if (camera)
    if (auto* rig = camera->GetComponentInChildren<CarCameraRig>()) rig->SetPlayerCar(car);
  if (auto* cc = car.GetComponent<CarControl>()) {
    cc->human = true;
    cc->reportName = "player";
  }
  if (auto* in = car.GetComponent<GetMobileInput>()) in->human = true;
  // A single-player car is nobody's networked object.
  if (auto* view = car.GetComponent<NetView>()) view->SetEnabled(false);
  if (!carMarkerTemplate.empty()) {
    GameObject* marker = world().service<SceneManager>().Instantiate(carMarkerTemplate.name, car.transform().position(),
                                                                     car.transform().rotation());
    if (marker) marker->transform().SetParent(&car.transform());
    carMarker = marker;
  }
}

void mainSceneScript::EnlistBot(GameObject& bot, int i) {
  CarControl::DropPlayerTag(bot);
  if (auto* cc = bot.GetComponent<CarControl>()) {
    cc->human = false;
    cc->reportName = "bot " + std::to_string(i + 1);
    cc->carHealth = world().Find("bot" + std::to_string(i + 1) + "health");
  }
  if (auto* in = bot.GetComponent<GetMobileInput>()) in->human = false;
}

void mainSceneScript::GiveTargets() {
  const std::vector<Ref<GameObject>>& racing = run().bots;
  const Ref<GameObject>& car = run().playerCar;
  Random& rnd = world().random();
  const int gameMode = world().service<Prefs>().GetInt(keys::kGameMode);
  for (size_t i = 0; i < racing.size(); ++i) {
    auto* cc = racing[i] ? racing[i]->GetComponent<CarControl>() : nullptr;
    if (!cc) continue;
    cc->target.push_back(car);
    for (size_t j = 0; j < racing.size(); ++j)
      if (j != i) cc->target.push_back(racing[j]);
    cc->target.push_back(car);
  }
  for (auto& b : racing) {
    auto* cc = b ? b->GetComponent<CarControl>() : nullptr;
    if (!cc) continue;
    cc->currentWaypoint = rnd.Range(0, static_cast<int>(cc->target.size()));
    if (gameMode == 1) cc->currentWaypoint = 0;
  }
}

void mainSceneScript::LayOutHud() {
  auto& app = world().service<Application>();
  const int W = app.screenWidth, H = app.screenHeight;
  auto set = [](const Ref<ScreenTexture>& t, float x, float y, float w, float h) {
    if (t) t->pixelInset = {x, y, w, h};
  };
  set(buttonGo, -(W / 4), -(H / 4), W / 2, H / 2);
  set(buttonUp, W / 2 - W / 10 - W / 30, W / 20 - H / 2, W / 10, W / 6);
  set(buttonDown, W / 2 - 2 * (W / 10) - 2 * (W / 30), W / 20 - H / 2, W / 10, W / 8);
  set(buttonLeft, W / 40 - W / 2, W / 20 - H / 2, W / 7, W / 10);
  set(buttonRight, W / 20 - W / 2 + W / 7, W / 20 - H / 2, W / 7, W / 10);
  if (ScreenText* t = roundMoneyText.get()) {
    t->pixelOffset = {W / 2.5f, static_cast<float>(H / 4)};
    t->fontSize = H / 10;
    t->gameObject().SetActive(false);
  }
  if (healthBar) healthBar->depth = -1;
  set(healthBar, W / 50, H / 2 - H / 4.9f, W / 3, W / 20);
  set(healthBarColor, W / 50, H / 2 - H / 4.9f, 0, W / 30);
  if (ScreenText* t = fivePoints.get()) {
    t->pixelOffset = {W / 3.9f, H / 4.5f};
    // The scene's size is the message's size on the smallest screen.
    t->fontSize = static_cast<int>(static_cast<float>(t->fontSize) * HudUnit(W, H));
  }
  LayOutHudCorner(W, H);
  LayOutWantedStars(W, H);
}

float mainSceneScript::HudUnit(int screenWidth, int screenHeight) {
  return std::min(screenWidth / 480.0f, screenHeight / 320.0f);
}

void mainSceneScript::LayOutHudCorner(int W, int H) {
  // Top left, in a row under the top edge: the minimap, then the camera and pause buttons;
  // the money under the minimap. All of it stays left of the screen's middle (at most 200
  // units, and W is at least 480 units), where the health bar begins, and above the steering
  // buttons, whose tops are at W / 20 + W / 10.
  const float u = HudUnit(W, H), m = kHudMargin * u, side = kMinimapSide * u, button = kCornerButton * u;
  const float top = static_cast<float>(H) - m;  // pixels from the bottom
  if (minimapCamera)
    if (Camera* cam = minimapCamera->GetComponent<Camera>()) cam->SetPixelRect({m, top - side, side, side});
  // Screen textures take rectangles from the screen's centre.
  const float cx = static_cast<float>(W / 2), cy = static_cast<float>(H / 2);
  float x = m + side + m;
  for (const Ref<ScreenTexture>& b : {cameraButton, pauseButton}) {
    if (b) b->pixelInset = {x - cx, top - button - cy, button, button};
    x += button + m;
  }
  if (UIPanel* p = moneyPanel.get()) {
    p->anchorMin = p->anchorMax = p->pivot = {0, 1};
    p->referenceResolution = {};
    p->anchoredPosition = {m, -(m + side + m)};
    p->sizeDelta = {kMoneyWidth * u, kMoneyHeight * u};
  }
  if (UIText* t = playerMoneyText.get()) t->fontSize = static_cast<int>(kMoneyFont * u);
}

void mainSceneScript::LayOutWantedStars(int W, int H) {
  // Top right, where a player looks for a wanted level, and above the view of the road ahead.
  // The health bar hangs from H but widens with W, so on wide screens the room above it
  // shrinks: the stars shrink with it, or, on the widest, take the room right of the bar.
  const size_t slots = std::max(wantedStars.size(), wantedStarsDimmed.size());
  if (slots == 0) return;
  const float u = HudUnit(W, H), m = kHudMargin * u, gap = kWantedStarGap * u;
  const float n = static_cast<float>(slots), top = static_cast<float>(H) - m;  // pixels from the bottom
  float side = kWantedStar * u;
  if (healthBar) {
    const Rect bar = healthBar->screenRect();
    const float above = top - m / 2 - bar.yMax();
    const float beside = (static_cast<float>(W) - m - (bar.xMax() + m / 2) - (n - 1) * gap) / n;
    side = std::min(side, std::max(above, beside));
  }
  const float cx = static_cast<float>(W / 2), cy = static_cast<float>(H / 2);
  float x = static_cast<float>(W) - m - n * side - (n - 1) * gap;
  for (size_t i = 0; i < slots; ++i, x += side + gap)
    for (const auto* list : {&wantedStars, &wantedStarsDimmed})
      if (i < list->size() && (*list)[i]) (*list)[i]->pixelInset = {x - cx, top - side - cy, side, side};
}

float mainSceneScript::playerHitPoints() const {
  const Ref<GameObject>& car = run().playerCar;
  auto* cc = car ? car->GetComponent<CarControl>() : nullptr;
  return cc ? cc->hitPoints : CarState::kFullHitPoints;
}

bool mainSceneScript::playerAlive() const {
  const Ref<GameObject>& car = run().playerCar;
  auto* cc = car ? car->GetComponent<CarControl>() : nullptr;
  return !cc || cc->isAlife;
}

void mainSceneScript::Update() {
  // Esc is the desktop's pause button.
  if (world().service<Input>().GetKeyDown("escape")) ButtonPauseClick();
  GameObject* player = run().playerCar.get();
  if (!minimapCamera || !player) return;
  const Transform& car = player->transform();
  minimapCamera->transform().SetPosition(car.position() + Vec3::Up() * 100.0f);
  minimapCamera->transform().SetEulerAngles({90, 0, 180 - car.eulerAngles().y});
}

void mainSceneScript::FixedUpdate() {
  const float now = static_cast<float>(time().time);
  run().EndIfQuiet(now);
  if (GameObject* fp = fivePoints ? &fivePoints->gameObject() : nullptr) {
    if (!fp->activeSelf())
      timeToCloseReward = now;
    else if (now - timeToCloseReward > 2.0f)
      fp->SetActive(false);
  }
  auto& app = world().service<Application>();
  const int W = app.screenWidth, H = app.screenHeight;
  if (healthBarColor)
    healthBarColor->pixelInset = {static_cast<float>(W / 35), H / 2 - H / 5.2f,
                                  (W / 3.2f) * (CarState::kFullHitPoints - playerHitPoints()) / CarState::kFullHitPoints,
                                  static_cast<float>(W / 30)};
  if (playerMoneyText) playerMoneyText->text = MoneyText(run().playerMoney);
  if (compas) {
    compas->SetActive(isInProgress);
    if (isInProgress && compasTarget) compas->transform().LookAt(compasTarget->transform());
  }
}

void mainSceneScript::OnDestroy() {
  if (!began_) return;
  const DerbyRun& run = this->run();
  if (run.playerCar || !run.bots.empty()) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%8.2f  hit points at the end:", time().time);
    std::string line = buf;
    auto add = [&](const Ref<GameObject>& car) {
      if (auto* cc = car ? car->GetComponent<CarControl>() : nullptr) {
        std::snprintf(buf, sizeof buf, " %.0f,", cc->hitPoints);
        line += " " + cc->Describe() + buf;
      }
    };
    add(run.playerCar);
    for (auto& b : run.bots) add(b);
    // The other players' cars, as their owners last said.
    for (Kest_QuarnNetwork* k : world().FindObjectsOfType<Kest_QuarnNetwork>())
      if (k->isCopy()) add(Ref<GameObject>(&k->gameObject()));
    if (line.back() == ',') line.pop_back();
    Log::Info(line);
  }
  // The run ends with its scene.
  world().removeService<DerbyRun>();
}

void mainSceneScript::ButtonPauseClick() {
  if (isGameOver) return;
  isPaused = !isPaused;
  if (world().time().timeScale == 0) world().time().timeScale = 1;
}

void mainSceneScript::GoToGarage(bool async) {
  world().service<Prefs>().SetInt(keys::kScene, 1);
  auto& scenes = world().service<SceneManager>();
  if (async)
    scenes.LoadSceneAsync("garage");
  else
    scenes.LoadScene("garage");
}

namespace {
// An arena with a derby result screen ends the run there, with its picture and prize.
bool ResultScreenShown(const World& world) {
  for (playerPlaceScript* p : world.FindObjectsOfType<playerPlaceScript>())
    if (p->ShowsTheResult()) return true;
  return false;
}
}  // namespace

void mainSceneScript::OnGUI() {
  Gui& gui = Gui::Of(*this);
  AutoResize(gui, 480, 320);
  Time& clock = world().time();
  auto& ads = world().service<Ads>();
  if (isPaused) {
    clock.timeScale = 0;
    gui.Box({120, 80, 240, 140}, "", winLosePause);
    gui.Label({170, 100, 140, 50}, pauseText.Get(language), winLosePause);
    if (run().isMultiplayer == 0) {
      if (gui.Button({140, 180, 80, 30}, restartText.Get(language), buttons)) {
        clock.timeScale = 1;
        isPaused = false;
        ads.ShowInterstitial();
        auto& scenes = world().service<SceneManager>();
        scenes.LoadScene(scenes.activeSceneName());
      }
      if (gui.Button({260, 180, 80, 30}, garageText.Get(language), buttons)) {
        clock.timeScale = 1;
        isPaused = false;
        ads.ShowInterstitial();
        GoToGarage(false);
      }
    } else if (gui.Button({200, 180, 80, 30}, garageText.Get(language), buttons)) {
      clock.timeScale = 1;
      isPaused = false;
      ads.ShowInterstitial();
      LeaveTheRoom();
    }
  }
  if (!isGameOver && !playerAlive() && run().isMultiplayer == 0 && !ResultScreenShown(world())) {
    if (gui.Button({120, 80, 240, 160}, youLoseText.Get(language), overMessageStyle)) GoToGarage(true);
  }
  if (!playerAlive() && run().isMultiplayer == 1) {
    // A networked run never ends by itself: the dead player drives again or leaves.
    gui.Box({120, 80, 240, 140}, "", winLosePause);
    gui.Label({170, 100, 140, 50}, pauseText.Get(language), winLosePause);
    if (gui.Button({140, 180, 80, 30}, restartText.Get(language), buttons)) {
      ads.ShowInterstitial();
      Respawn();
    }
    if (gui.Button({260, 180, 80, 30}, garageText.Get(language), buttons)) {
      ads.ShowInterstitial();
      LeaveTheRoom();
    }
    if (GameObject* car = run().playerCar.get())
      if (auto* c = car->GetComponent<CarController>()) c->repairNow = true;
  }
}

void mainSceneScript::LeaveTheRoom() {
  if (auto* net = world().findService<RoomClient>()) net->Disconnect();
  GoToGarage(false);
}

void mainSceneScript::Respawn() {
  GameObject* car = run().playerCar.get();
  if (!car) return;
  auto* cc = car->GetComponent<CarControl>();
  if (cc) cc->hitPoints = CarState::kFullHitPoints;
  if (auto* c = car->GetComponent<CarController>()) c->repairNow = true;
  Vec3 p;
  Quat r;
  if (SpawnPose(networkSpawnIndex(), p, r)) {
    car->transform().SetPositionAndRotation(p, r);
    if (auto* body = car->GetComponent<Rigidbody>()) {
      body->SetVelocity({});
      body->SetAngularVelocity({});
    }
  }
  // Back in the derby: alive, the fire and smoke out and the controls on. The copies elsewhere
  // revive when they read the restored hit points.
  if (cc) {
    cc->Revive();
    if (auto* c = car->GetComponent<CarController>()) c->canControl = true;
  }
}

}  // namespace dw
