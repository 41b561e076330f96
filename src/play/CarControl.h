#pragma once
// The derby state of one drivable car: hit points, alive or dead, smoke and fire, the health
// billboard above a bot, and for cars not driven by the player the derby bot itself (pick a
// target, drive at it flat out, back off when stuck). It drives only through the inputs of
// the car controller on the same object; the player's inputs come from GetMobileInput.
#include <string>
#include <vector>

#include "game/CarState.h"
#include "platform/core/Math.h"
#include "platform/render/Mesh.h"

namespace dw {

class CarController;

// carIndex, human, hitPoints and isAlife are the shared part, CarState.
class CarControl : public CarState {
 public:
  Ref<GameObject> camera;
  float sqrvelz = 0;    // km/h, the car controller's speed reading at the end of the last step
  float inputSteer = 0;
  bool randomTargets = true;
  std::vector<Ref<GameObject>> target;
  int currentWaypoint = 0;
  Vec3 contPointCoord;  // last impact point, car's local frame
  Ref<GameObject> fire;
  Ref<GameObject> smoke;
  Vec3 point;           // last impact point, world
  bool isStop = false;
  float stopCount = 3;  // s standing before backing off
  bool isRear = false;
  float rearCount = 3;  // s of backing off
  float stopTime = 0, rearTime = 0;  // s, scene clock
  Ref<GameObject> fivePoints;
  int gameMode = 0;
  Ref<GameObject> carHealth;
  Ref<GameObject> siren;
  Ref<GameObject> lastHitBy;  // the car (body object) of the last impact that cost hit points
  std::string reportName;     // how run reports name this car ("player", "bot 2"); set by the scene setup
  // A networked copy of another player's car: its owner's hit points alone decide, so a hit
  // computed on this device costs nothing (it would let a copy die here while its owner lives).
  bool hitPointsFromOwner = false;

  // Shared by every car of the world: the aim last computed by any car, and waypoint laps.
  // One value for all cars is how the derby bots have always behaved (a bot backing off tests
  // whatever aim another car wrote last), so it is kept, but per world rather than global.
  struct Shared {
    Vec3 RelativeWaypointPosition;
    int lap = 0;
  };
  Shared& shared() const;

  // Impact threshold and cost: above this relative speed a hit costs 15 per unit of distance
  // along the car's length from the point 2 units ahead of its origin.
  static constexpr float kImpactSpeed = 3.0f;    // m/s
  static constexpr float kLossPerUnit = 15.0f;   // hit points per unit
  static constexpr float kNoLossZ = 2.0f;        // units forward of the origin
  static constexpr float kSmokeBelow = 200, kYellowBelow = 500;
  // The health billboard floats this far over the highest point of the car's body, where a
  // player can see it from the chase camera.
  static constexpr float kBillboardOverRoof = 0.6f;  // m

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const Collision& c) override;
  // "bot 2 (carJeep3Prefab)": for the run's printed report.
  std::string Describe() const;
  // Back to life after its owner respawned it: alive, fire and smoke out, dents repaired.
  void Revive();
  // "Player" marks only the player's own car (missions, police and props look for the tag):
  // a bot or another player's copy made from the same template loses it.
  static void DropPlayerTag(GameObject& car);

  static void Reflect(auto& t) {
    t.field("carIndex", &CarControl::carIndex)
        .field("human", &CarControl::human)
        .field("randomTargets", &CarControl::randomTargets)
        .field("target", &CarControl::target)
        .field("currentWaypoint", &CarControl::currentWaypoint)
        .field("hitPoints", &CarControl::hitPoints)
        .field("fire", &CarControl::fire)
        .field("smoke", &CarControl::smoke)
        .field("stopCount", &CarControl::stopCount)
        .field("rearCount", &CarControl::rearCount)
        .field("carHealth", &CarControl::carHealth)
        .field("siren", &CarControl::siren);
  }

  // The box round the car's meshes in the car's own frame (m); measured once, from the body
  // as it was built, so dents do not make the billboard or the chase view jump.
  const Bounds& BodyBounds();
  // Height of the top of that box over the car's origin: the billboard floats over it and
  // the external view looks over it.
  float RoofHeight();

 private:
  void AliveCheck();
  void Aim();
  void BotStep();
  void WaypointStep();
  void SetBillboardColour(Color c);
  Bounds body_{};
  bool bodyMeasured_ = false;
  // The car controller on this object, looked up again only once the one found has gone:
  // the steps ask for it several times each, on every car, wrecks included.
  CarController* controller();
  Ref<CarController> controller_;
};

}  // namespace dw
