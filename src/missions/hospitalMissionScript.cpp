/*
 * Steps an ambulance run through offer, drive, stop and end area, with the object's own active
 * state deciding whether it runs at all. Touch flags and dialog buttons feed FixedUpdate, which
 * shows the dialogs, puts an unwanted offer to sleep and watches for the stop. The collider object
 * kept in ambulanceCar is the way to both the speed reading and the siren.
 */
#include "missions/hospitalMissionScript.h"

#include <limits>

#include "missions/EndHospitalMissionScript.h"
#include "missions/MissionArea.h"
#include "missions/MissionReward.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/vehicles/CarController.h"
#include "play/CarControl.h"
#include "play/mainSceneScript.h"

namespace dw {

DW_COMPONENT(hospitalMissionScript)

void hospitalMissionScript::Start() {
  mainSceneObject = world().Find("mainSceneObject");
  ReadLanguage();
}

float hospitalMissionScript::ambulanceSpeed() const {
  const CarController* cc = ambulanceCar ? ambulanceCar->GetComponentInParent<CarController>() : nullptr;
  return cc ? cc->speed : std::numeric_limits<float>::infinity();
}

void hospitalMissionScript::SetSiren(bool on) const {
  const CarControl* cc = ambulanceCar ? ambulanceCar->GetComponentInParent<CarControl>() : nullptr;
  if (cc && cc->siren) cc->siren->SetActive(on);
}

void hospitalMissionScript::FixedUpdate() {
  const bool sceneBusy = sceneInProgress();
  if (isStartTouch && !sceneBusy) FillTexts();
  ShowDialogs(isStartTouch && !sceneBusy, isEndTouch);
  // An offer declined or driven away from goes back to sleep.
  if (!isStartTouch && !sceneBusy) {
    // During a run this is not reached: Yes clears isStartTouch but also marks the scene busy,
    // which keeps the object awake.
    gameObject().SetActive(false);
    return;
  }
  // Holds again on each step while the ambulance stands there, which is harmless because the
  // assignments repeat the same state. A reading of 0.4 counts as stopped, 0.5 does not.
  if (isInProgress && isDestinationTouch && ambulanceSpeed() < kStoppedBelow) {
    if (destinationHide) destinationHide->SetActive(false);
    if (missionEnd) missionEnd->SetActive(true);
    if (mainSceneScript* s = scene()) s->compasTarget = missionEnd;
  }
}

void hospitalMissionScript::OnDisable() {
  atDestination_.Clear();
  isStartTouch = isDestinationTouch = isEndTouch = false;
  MissionDialogs::OnDisable();
}

void hospitalMissionScript::OnTriggerEnter(Collider& other) {
  if (!IsPlayerAmbulance(other) || !atDestination_.Enter(other)) return;
  isDestinationTouch = true;
  ambulanceCar = &other.gameObject();
}

void hospitalMissionScript::OnTriggerExit(Collider& other) {
  // The flag falls only when the last counted body has left.
  if (atDestination_.Exit(other) && atDestination_.empty()) isDestinationTouch = false;
}

void hospitalMissionScript::ButtonStartMissionYesClick() {
  if (!TakeAccept()) return;
  if (missionStart) missionStart->SetActive(false);
  if (destination) destination->SetActive(true);
  if (destinationHide) destinationHide->SetActive(true);
  isStartTouch = false;
  isInProgress = true;
  mainSceneScript* s = scene();
  if (s) {
    s->isInProgress = true;
    s->compasTarget = destination;
  }
  // The end area learns on acceptance which mission it now belongs to.
  if (missionEnd)
    if (auto* end = missionEnd->GetComponent<EndHospitalMissionScript>()) end->mission = &gameObject();
  SetSiren(true);
}

void hospitalMissionScript::ButtonStartMissionNoClick() { Decline(); }

void hospitalMissionScript::ButtonEndMissionClick() {
  if (!TakeEnd()) return;
  isEndTouch = false;
  isInProgress = false;
  if (mainSceneScript* s = scene()) s->isInProgress = false;
  if (missionEnd) missionEnd->SetActive(false);
  if (missionStart) missionStart->SetActive(true);
  PayMissionReward(world(), missionReward);
  // Undoes the hiding done at the stop.
  if (destinationHide) destinationHide->SetActive(true);
  SetSiren(false);
  // Switching off leads to OnDisable, which clears the touch flags, so the mission sleeps until
  // the start area draws it again.
  gameObject().SetActive(false);
}

}  // namespace dw
