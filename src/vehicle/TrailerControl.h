#pragma once
// A cargo trailer on its own wheel colliders: its mass and centre of mass, tyre grip that is
// high at a standstill and falls as it slides sideways, wheels that brake hard when the driver
// brakes against the direction of travel, and a support leg that rises while it is coupled and
// lowers while it stands alone.
//
// Coupling: a cargo truck's hitch point (a collider named "head") entering the trailer's
// coupling trigger joins the two with a ball joint at the coupling, sets isConnected and plays
// connectSound. The uncouple key (U) or the on-screen button lets go; the head must leave the
// trigger before it can couple again, so an uncoupled trailer does not catch at once. The chase
// camera following the truck keeps clear of the trailer while it is coupled.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/physics/WheelCollider.h"

namespace dw {

class BallJoint;
class Rigidbody;
class Transform;

class TrailerControl : public Behaviour {
 public:
  bool isConnected = false;
  bool isActive = true;
  Ref<Transform> support;
  float supportUpY = 0;      // m, the leg's local height fully raised
  float supportLength = 0;   // m of travel below supportUpY
  std::vector<Ref<WheelCollider>> wColAll;
  float carSpeedKPH = 0;     // km/h, signed by the first wheel's roll
  float maxBrake = 5000;     // N m, braking against the direction of travel
  float minBrake = 50;       // N m, otherwise
  float inputTorque = 0;     // -1..1, the "Vertical" axis while coupled
  Ref<Transform> COM;
  float frictionForwardExtremumValue = 300, frictionForwardMinValue = 100;
  float frictionSidewaysExtremumValue = 300, frictionSidewaysMinValue = 100;
  WheelFrictionCurve wfcF, wfcS;
  Vec3 supportStartPos;
  float trailerMass = 8000;  // kg
  float cargoMass = 0;       // kg
  std::shared_ptr<AudioClip> connectSound;
  std::string uncoupleKey = "u";
  // Stored for a cargo run no behaviour carries out.
  float averageWheelRPM = 0, testSQRVel = 0;
  bool isStartMission = false, isEnterTruckCollider = false, cargoBreakable = false;
  Ref<Transform> destinationMarker;
  Vec3 cargoDestinationPosition;
  int cargoReward = 0, cargoCost = 0;
  std::string cargoName;

  void SetupWheelFrictionCurve();
  void CalculateStiffness();
  // The two curves for a velocity in the trailer's axes (m/s) at the speed carSpeedKPH.
  void Grip(Vec3 localVelocity);
  // The wheels' brake torque for inputTorque at carSpeedKPH (N m).
  float BrakeTorque() const;
  void setSupport();
  // Joins the trailer to the body `truck`, whose hitch is now inside the coupling trigger.
  void Couple(Rigidbody& truck, Vec3 couplingLocal);
  void UncoupleClick();

  void Start() override;
  void FixedUpdate() override;
  void Update() override;
  void OnGUI() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  static void Reflect(auto& t) {
    t.field("isConnected", &TrailerControl::isConnected)
        .field("isActive", &TrailerControl::isActive)
        .field("support", &TrailerControl::support)
        .field("supportUpY", &TrailerControl::supportUpY)
        .field("supportLength", &TrailerControl::supportLength)
        .field("wColAll", &TrailerControl::wColAll)
        .field("maxBrake", &TrailerControl::maxBrake)
        .field("minBrake", &TrailerControl::minBrake)
        .field("COM", &TrailerControl::COM)
        .field("frictionForwardExtremumValue", &TrailerControl::frictionForwardExtremumValue)
        .field("frictionForwardMinValue", &TrailerControl::frictionForwardMinValue)
        .field("frictionSidewaysExtremumValue", &TrailerControl::frictionSidewaysExtremumValue)
        .field("frictionSidewaysMinValue", &TrailerControl::frictionSidewaysMinValue)
        .field("trailerMass", &TrailerControl::trailerMass)
        .field("cargoMass", &TrailerControl::cargoMass)
        .field("connectSound", &TrailerControl::connectSound)
        .field("uncoupleKey", &TrailerControl::uncoupleKey)
        .field("isStartMission", &TrailerControl::isStartMission)
        .field("destinationMarker", &TrailerControl::destinationMarker)
        .field("cargoDestinationPosition", &TrailerControl::cargoDestinationPosition)
        .field("cargoReward", &TrailerControl::cargoReward)
        .field("cargoCost", &TrailerControl::cargoCost)
        .field("cargoBreakable", &TrailerControl::cargoBreakable)
        .field("cargoName", &TrailerControl::cargoName)
        .op("UncoupleClick", &TrailerControl::UncoupleClick);
  }

 private:
  // Tells the chase cameras following `truck` that it tows this trailer; with no truck, the
  // cameras that saw it towed that it is let go.
  void TellCameras(const Transform* truck);
  Ref<Rigidbody> body_;
  Ref<BallJoint> hitch_;
  bool headInside_ = false;   // a hitch is inside the coupling trigger
  bool waitForExit_ = false;  // just uncoupled: the head must leave first
};

}  // namespace dw
