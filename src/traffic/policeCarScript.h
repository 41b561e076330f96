#pragma once
// A city police car on wheel colliders. It stands until the player's car touches it (enters
// its trigger or hits it); then it chases: the siren runs, one of the scene's five wanted stars
// lights, and the car drives full throttle down its route of checkpoints (the list of a
// checkPointScript), choosing each frame which checkpoint to head for. The chase ends when the
// checkpoint it heads for is more than 100 m away: the siren stops and one star goes out; the
// last star going out pays 100 in money mode ("raceIndex" = 1). Its tyres grip less the faster
// it goes. Collisions cost hit points by where along the car they land; it smokes below 200
// and burns once dead.
//
// It drives with the traffic drive (gearbox, speed figure, steering limit, stop-and-reverse,
// wheel step), counting the speed figure at the whole wheel turn, braking with the whole of
// maxBrake, holding an over-revving wheel hard, and with no look-ahead.
#include <array>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/data/Reflection.h"
#include "platform/physics/WheelCollider.h"
#include "traffic/TrafficDrive.h"

namespace dw {

class AudioSource;
class Rigidbody;
class ScreenText;
class ScreenTexture;

class policeCarScript : public Behaviour, public TrafficDrive {
 public:
  policeCarScript();

  Ref<Transform> COM;  // its local position becomes the body's centre of mass
  std::vector<Ref<GameObject>> target;  // the route, copied from checkPoint's list at start
  int currentWaypoint = 0;
  float waypointDistance = 0;  // m to the checkpoint headed for, while touched

  Ref<ScreenText> moneyText;  // the player's money, shown in money mode
  // The five lit stars, shared by every police car of the scene: lit while active.
  Ref<ScreenTexture> starEnabled1, starEnabled2, starEnabled3, starEnabled4, starEnabled5;
  Ref<Transform> PoV;  // faces backwards while the speed figure is negative
  bool randomTargets = true;  // true: the car never navigates (city cars set false)

  float frictionForwardExtremumValue = 300;   // grip at rest, the forward ceiling (FE)
  float frictionForwardMinValue = 100;        // forward floor (FM)
  float frictionSidewaysExtremumValue = 300;  // sideways ceiling (SE)
  float frictionSidewaysMinValue = 100;       // sideways floor (SM)
  WheelFrictionCurve wfcF;  // given to the wheels as forward friction
  WheelFrictionCurve wfcS;  // given to the wheels as sideways friction

  Vec3 contPointCoord;  // the last collision contact, in the car's frame
  Vec3 point;           // the same, world
  Ref<GameObject> fire;   // shown once dead
  Ref<GameObject> smoke;  // shown below 200 hit points
  TemplateRef sparks;     // made at a damaging contact
  bool isChaseEnabled = false;
  bool isChaseTriggerTouch = false;  // touched since the last chase ended
  bool isStarEnabled = false;        // this chase has lit its star
  Ref<GameObject> checkPoint;  // carries the checkPointScript with the route
  Ref<GameObject> siren;       // lamps and sound, on during a chase
  int raceIndex = 0;           // "raceIndex" as read at start

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerStay(Collider& other) override;
  void OnCollisionEnter(const Collision& collision) override;

  void isChase();
  void ifAlife();
  void NavigateTowardsWaypoint();
  // Speed figure, steering limit and the grip curves from the body's velocity, to the wheels.
  void CalculateStiffness();
  // The grip curves from sqrvelz, sqrVelx, carSpeedKPH and inputTorque as they stand.
  void SetGrip();
  void SetupWheelFrictionCurve();
  void SetPoVOrientation();

  // The shared stars, first to fifth.
  std::array<ScreenTexture*, 5> stars() const;

  static void Reflect(auto& t) {
    ReflectDrive(t);
    t.field("COM", &policeCarScript::COM)
        .field("target", &policeCarScript::target)
        .field("currentWaypoint", &policeCarScript::currentWaypoint)
        .field("moneyText", &policeCarScript::moneyText)
        .field("starEnabled1", &policeCarScript::starEnabled1)
        .field("starEnabled2", &policeCarScript::starEnabled2)
        .field("starEnabled3", &policeCarScript::starEnabled3)
        .field("starEnabled4", &policeCarScript::starEnabled4)
        .field("starEnabled5", &policeCarScript::starEnabled5)
        .field("PoV", &policeCarScript::PoV)
        .field("randomTargets", &policeCarScript::randomTargets)
        .field("frictionForwardExtremumValue", &policeCarScript::frictionForwardExtremumValue)
        .field("frictionForwardMinValue", &policeCarScript::frictionForwardMinValue)
        .field("frictionSidewaysExtremumValue", &policeCarScript::frictionSidewaysExtremumValue)
        .field("frictionSidewaysMinValue", &policeCarScript::frictionSidewaysMinValue)
        .field("fire", &policeCarScript::fire)
        .field("smoke", &policeCarScript::smoke)
        .field("sparks", &policeCarScript::sparks)
        .field("checkPoint", &policeCarScript::checkPoint)
        .field("siren", &policeCarScript::siren);
  }

 private:
  float now() const;
  void TakeTouch(const Collider& other);
  void EndChase();
  // m from the car to route entry i; infinite for an entry that is gone.
  float DistanceTo(size_t i) const;
  Ref<Rigidbody> body_;
  Ref<AudioSource> engineSound_;
};

}  // namespace dw
