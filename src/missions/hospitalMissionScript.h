#pragma once
// An ambulance mission. Offered by the hospital's start area; Yes switches the ambulance's
// siren on and points the compass at the destination; stopping there (speed reading below 0.5
// inside this object's own trigger area, which surrounds the destination) reveals the end
// area and points the compass at it; the end dialog's button pays, switches the siren off and
// puts the mission back to sleep (this object switched off). Only the player's car whose
// collider object is named "ambulance" counts.
//
// The stop at the destination counts only while this mission is in progress, and switching the
// object off forgets every touch: a flag left from before acceptance would otherwise reveal
// the end area, and pay, without a run.
#include "missions/MissionDialogs.h"
#include "platform/physics/TriggerOccupancy.h"

namespace dw {

class hospitalMissionScript : public MissionDialogs {
 public:
  static constexpr float kStoppedBelow = 0.5f;  // km/h, the speed reading that counts as stopped

  Ref<GameObject> missionStart;     // marker of the mission's start, hidden while it runs
  Ref<GameObject> destination;      // shown on acceptance; the compass's aim until the stop
  Ref<GameObject> destinationHide;  // may be unset: hidden by the stop, shown on completion
  Ref<GameObject> missionEnd;       // the end area (EndHospitalMissionScript)
  bool isDestinationTouch = false;
  Ref<GameObject> ambulanceCar;  // the ambulance's collider object

  void Start() override;
  void FixedUpdate() override;
  void OnDisable() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  void ButtonStartMissionYesClick();
  void ButtonStartMissionNoClick();
  void ButtonEndMissionClick();

  static void Reflect(auto& t) {
    ReflectDialogs(t);
    t.field("missionStart", &hospitalMissionScript::missionStart)
        .field("destination", &hospitalMissionScript::destination)
        .field("destinationHide", &hospitalMissionScript::destinationHide)
        .field("missionEnd", &hospitalMissionScript::missionEnd)
        .op("ButtonStartMissionYesClick", &hospitalMissionScript::ButtonStartMissionYesClick)
        .op("ButtonStartMissionNoClick", &hospitalMissionScript::ButtonStartMissionNoClick)
        .op("ButtonEndMissionClick", &hospitalMissionScript::ButtonEndMissionClick);
  }

 private:
  void SetSiren(bool on) const;
  float ambulanceSpeed() const;  // km/h; infinite without a car controller (never stopped)
  TriggerOccupancy atDestination_;
};

}  // namespace dw
