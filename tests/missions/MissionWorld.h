#pragma once
// A flat yard with a play scene's script, the compass, the HUD's money and reward message, one
// spawn point facing +z, no bots, and the mission group of the car it is started with. The
// player's car is the real template of that car index; a test drives it straight along +z with
// a cruise control of its own and presses the dialogs' buttons with touches.
#include <functional>
#include <string>

#include "TestWorld.h"
#include "game/DerbyRun.h"
#include "game/PrefKeys.h"
#include "platform/core/Application.h"
#include "platform/data/FieldCodecs.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/UIPanel.h"
#include "platform/vehicles/CarController.h"
#include "play/mainSceneScript.h"

namespace dw::test {

// Drives the car it sits on at a target speed reading, or holds it still on the handbrake.
class Cruise : public Behaviour {
 public:
  float targetKmh = 0;
  bool stop = true;
  void FixedUpdate() override {
    auto* cc = GetComponent<CarController>();
    cc->externalController = true;
    cc->steerInput = 0;
    if (stop) {
      cc->gasInput = cc->brakeInput = 0;
      cc->handbrakeInput = 1;
      return;
    }
    const float err = targetKmh - cc->speed;
    cc->handbrakeInput = 0;
    cc->gasInput = std::clamp(err * 0.15f, 0.0f, 1.0f);
    cc->brakeInput = err < -1.5f ? std::clamp(-err * 0.05f, 0.0f, 1.0f) : 0.0f;
  }
};

inline Json Box(const std::string& name, Vec3 p, Vec3 size, Json comps = Json::array(), const std::string& tag = "") {
  Json o = {{"name", name}, {"position", {p.x, p.y, p.z}}};
  if (!tag.empty()) o["tag"] = tag;
  comps.insert(comps.begin(), Json{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {size.x, size.y, size.z}}});
  o["components"] = comps;
  return o;
}

inline Json Button(const std::string& name, Vec2 at, const std::string& target, const std::string& component,
                   const std::string& op) {
  return {{"name", name},
          {"components",
           {{{"type", "UIButton"},
             {"anchoredPosition", {at.x, at.y}},
             {"sizeDelta", {120, 40}},
             {"caption", name},
             {"onPress", {{"object", target}, {"component", component}, {"operation", op}}}}}}};
}

inline Json Text(const std::string& name, Vec2 at) {
  return {{"name", name}, {"components", {{{"type", "UIText"}, {"anchoredPosition", {at.x, at.y}}, {"sizeDelta", {300, 30}}}}}};
}

// The offer ("<prefix>Offer": Yes, No and the three texts) and end ("<prefix>End": Done and
// its text) dialogs of the mission at `target`, of component type `component`.
inline Json Dialogs(const std::string& prefix, const std::string& target, const std::string& component) {
  Json offer = {{"name", prefix + "Offer"},
                {"active", false},
                {"components", {{{"type", "UIPanel"}}}},
                {"children",
                 {Text("title", {0, 100}), Text("text", {0, 60}), Text("money", {0, 20}),
                  Button("Yes", {-80, -60}, target, component, "ButtonStartMissionYesClick"),
                  Button("No", {80, -60}, target, component, "ButtonStartMissionNoClick")}}};
  Json end = {{"name", prefix + "End"},
              {"active", false},
              {"components", {{{"type", "UIPanel"}}}},
              {"children", {Text("text", {0, 40}), Button("Done", {0, -60}, target, component, "ButtonEndMissionClick")}}};
  return Json::array({offer, end});
}

// The dialog fields of a mission whose dialogs Dialogs(prefix, ...) made.
inline void DialogFields(Json& c, const std::string& prefix) {
  c["startMissionDialog"] = prefix + "Offer";
  c["endMissionDialog"] = prefix + "End";
  c["missionNameUIText"] = prefix + "Offer/title";
  c["missionUIText"] = prefix + "Offer/text";
  c["missionMoneyUIText"] = prefix + "Offer/money";
  c["missionEndUIText"] = prefix + "End/text";
  c["missionNameText"] = {"Delivery", "Lieferung", "Entrega"};
  c["missionText"] = {"Take it there", "Bring es hin", "Llévalo"};
  c["missionEndText"] = {"Delivered", "Geliefert", "Entregado"};
}

struct MissionWorld : TestWorld {
  Prefs& prefs = world.service<Prefs>();
  Input& input = world.service<Input>();
  mainSceneScript* script = nullptr;
  GameObject* car = nullptr;
  Cruise* cruise = nullptr;

  // A scene file of data/ (the city, "derbytrack1") started with that car; `store` writes
  // whatever more the scene should find in the store when it starts.
  MissionWorld(int carIndex, const std::string& scene, int money = -1,
               const std::function<void(Prefs&)>& store = {}) {
    Prepare(carIndex, -1, money);
    if (store) store(prefs);
    scenes.LoadSceneNow(scene);
    Begin();
  }

  // The yard. `group`: the mission group's name and its children; `extra`: more root objects
  // (dialogs). `language`, `money`: stored before the scene starts when not negative.
  MissionWorld(int carIndex, const std::string& group, Json children, Json extra, int language = -1, int money = -1) {
    Prepare(carIndex, language, money);
    Json objs = Json::parse(R"([
      {"name": "ground", "position": [0, -0.5, 100], "components": [{"type": "BoxCollider", "size": [200, 1, 400]}]},
      {"name": "spawn0", "position": [0, 0.05, 0]},
      {"name": "Camera", "components": [{"type": "Camera"}], "children": [{"name": "compas", "active": false}]},
      {"name": "5points", "active": false, "components": [{"type": "ScreenText", "text": "+5$"}]},
      {"name": "money", "components": [{"type": "UIText"}]}
    ])");
    objs.push_back(Json{{"name", group}, {"active", false}, {"children", children}});
    for (auto& e : extra) objs.push_back(e);
    Json sceneScript = Json::parse(R"({"type": "mainSceneScript", "botsCount": 0, "playerResps": ["spawn0"],
      "compas": "Camera/compas", "camera": "Camera", "fivePoints": "5points", "playerMoneyText": "money"})");
    sceneScript["missionTypes"] = Json::array({group});
    objs.push_back(Json{{"name", "mainSceneObject"}, {"components", Json::array({sceneScript})}});
    Load(Json{{"objects", objs}}.dump());
    Begin();
  }

  void Prepare(int carIndex, int language, int money) {
    world.random().Seed(7);
    if (language >= 0) prefs.SetInt(keys::kLanguage, language);
    if (money >= 0) prefs.SetInt(keys::kPlayerMoney, money);
    auto& app = world.service<Application>();
    app.screenWidth = 960;
    app.screenHeight = 640;
    prefs.SetInt(keys::kCarIndex, carIndex);
  }
  // The scene's first frame: the script starts and spawns the player's car.
  void Begin() {
    script = TestWorld::Find("mainSceneObject").GetComponent<mainSceneScript>();
    Frame();
    car = script->run().playerCar.get();
    if (!car) throw std::runtime_error("no player car");
    cruise = &car->AddComponent<Cruise>();
  }

  // An object by its path from a root object: "job1Offer/Yes".
  GameObject& Find(const std::string& path) {
    const size_t slash = path.find('/');
    GameObject& root = TestWorld::Find(path.substr(0, slash));
    if (slash == std::string::npos) return root;
    Transform* t = root.transform().Find(path.substr(slash + 1));
    if (!t) throw std::runtime_error("no object " + path);
    return t->gameObject();
  }

  CarController& controller() const { return *car->GetComponent<CarController>(); }
  Vec3 position() const { return car->transform().position(); }
  void Drive(float kmh) {
    cruise->stop = false;
    cruise->targetKmh = kmh;
  }
  void Stop() { cruise->stop = true; }
  // Drives until the car's origin is `metres` further along its heading than `from` (true), or
  // gives up after `seconds`.
  bool DriveOn(Vec3 from, Vec3 heading, float metres, float kmh, float seconds = 60) {
    Drive(kmh);
    return StepUntil([&] { return Vec3::Dot(position() - from, heading) >= metres; }, seconds) >= 0;
  }
  // Along +z until the car's origin passes z.
  bool DriveTo(float z, float kmh, float seconds = 60) { return DriveOn({0, 0, 0}, {0, 0, 1}, z, kmh, seconds); }
  // Stops and waits until the speed reading is below `kmh`.
  bool StopBelow(float kmh, float seconds = 20) {
    Stop();
    return StepUntil([&] { return controller().speed < kmh; }, seconds) >= 0;
  }

  // Drives to z and stops there, then one more frame for what the stop shows.
  bool ArriveAt(float z, float kmh) {
    if (!DriveTo(z, kmh) || !StopBelow(0.2f)) return false;
    Frame();
    return true;
  }
  // Lifted to a place on the road, heading `yaw` degrees, standing, in one step (its exits
  // and entries come in that step).
  void PlaceAt(Vec3 p, float yaw = 0) {
    Stop();
    car->transform().SetPosition(p);
    car->transform().SetEulerAngles({0, yaw, 0});
    car->GetComponent<Rigidbody>()->SetVelocity({});
    car->GetComponent<Rigidbody>()->SetAngularVelocity({});
    Frame();
  }
  void PlaceAt(float z) { PlaceAt({0, 0.05f, z}); }

  int hudMoney() { return script->run().playerMoney; }
  int storedMoney() { return prefs.GetInt(keys::kPlayerMoney); }
  bool Shown(const std::string& name) { return Find(name).activeInHierarchy(); }

  // Touches landing together on the button's centre in one frame, then lifting.
  void Tap(const std::string& button, int fingers = 1) {
    const Rect r = Find(button).GetComponent<UIButton>()->screenRect();
    const Vec2 p{r.x + r.width / 2, r.y + r.height / 2};
    for (int f = 0; f < fingers; ++f) input.FeedTouchBegin(10 + f, p);
    Frame();
    for (int f = 0; f < fingers; ++f) input.FeedTouchEnd(10 + f, p);
    Frame();
  }
};

}  // namespace dw::test
