/*
 * Serves the player's bus in two timed halves, boarding and re-arming, each a coroutine.
 * OnTriggerEnter marks an arrival, FixedUpdate waits for the bus to slow down and starts
 * PeopleInOut, and BusOutTrigger arms the stop again. The flags isActive and serving_ and the
 * occupancy in buses_ decide together which half may start.
 */
#include "missions/busStopScript.h"

#include "missions/MissionArea.h"
#include "missions/MissionReward.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/vehicles/CarController.h"
#include "play/mainSceneScript.h"

namespace dw {

DW_COMPONENT(busStopScript)

void busStopScript::Start() {
  compas = world().Find("compas");
  mainSceneObject = world().Find("mainSceneObject");
  if (auto* s = mainSceneObject ? mainSceneObject->GetComponent<mainSceneScript>() : nullptr) s->isInProgress = false;
  if (peopleOut) peopleOut->SetActive(false);
}

void busStopScript::FixedUpdate() {
  if (!IsBusInTrigger) return;
  const CarController* cc = bus ? bus->GetComponentInParent<CarController>() : nullptr;
  if (!cc || cc->speed >= kStoppedBelow) return;
  // Cleared before the coroutine starts, or the next fixed step would start a second one and pay
  // again.
  IsBusInTrigger = false;
  StartCoroutine(PeopleInOut());
}

void busStopScript::OnTriggerEnter(Collider& other) {
  if (!IsPlayersBus(other) || !buses_.Enter(other)) return;
  if (!isActive || serving_) return;
  bus = &other.gameObject();
  IsBusInTrigger = true;
}

void busStopScript::OnTriggerExit(Collider& other) {
  if (!buses_.Exit(other)) return;
  IsBusInTrigger = false;
  if (!isActive) StartRearming();
}

// Switched off, the stop forgets who was inside (no Exits come) and its timers stop with it.
void busStopScript::OnDisable() {
  buses_.Clear();
  IsBusInTrigger = false;
  serving_ = false;
}

void busStopScript::StartRearming() { StartCoroutine(BusOutTrigger(++rearmTimer_)); }

Coroutine busStopScript::PeopleInOut() {
  serving_ = true;
  if (peopleOut) peopleOut->SetActive(true);
  co_await WaitForSeconds(kServeTime);
  if (peopleIn) peopleIn->SetActive(false);
  isActive = false;
  PayMissionReward(world(), missionReward);
  serving_ = false;
  // A bus still inside starts the timer itself when it leaves, since isActive is false by then.
  if (buses_.empty()) StartRearming();
}

Coroutine busStopScript::BusOutTrigger(int timer) {
  co_await WaitForSeconds(kRearmTime);
  // If timers 1 and 2 were both started, rearmTimer_ is 2, so timer 1 ends here and only timer 2
  // re-arms.
  if (timer != rearmTimer_) co_return;
  if (peopleIn) peopleIn->SetActive(true);
  if (peopleOut) peopleOut->SetActive(false);
  isActive = true;
}

}  // namespace dw
