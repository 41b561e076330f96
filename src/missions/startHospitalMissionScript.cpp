/*
 * Draws a mission when the ambulance arrives, wakes it and hands it the ambulance's collider
 * object. On departure it withdraws the offer by clearing isStartTouch, after which the mission
 * puts itself to sleep. The draw is kept in missionIndex so that arrival and departure act on the
 * same mission.
 */
#include "missions/startHospitalMissionScript.h"

#include "missions/hospitalMissionScript.h"
#include "platform/core/World.h"
#include "play/mainSceneScript.h"

namespace dw {

DW_COMPONENT(startHospitalMissionScript)

void startHospitalMissionScript::Start() {
  mainSceneObject = world().Find("mainSceneObject");
  Draw();
}

// An empty list still yields an index, so Touch checks the list before using it.
void startHospitalMissionScript::Draw() { missionIndex = world().random().Range(0, static_cast<int>(missions.size())); }

void startHospitalMissionScript::Touch(GameObject* collider) {
  if (collider) {
    // No check of a running mission: the one drawn now waits, offered, until that one ends.
    Draw();
    if (missions.empty() || !missions[static_cast<size_t>(missionIndex)]) return;
    GameObject& m = *missions[static_cast<size_t>(missionIndex)];
    m.SetActive(true);
    if (auto* h = m.GetComponent<hospitalMissionScript>()) {
      h->isStartTouch = true;
      h->ambulanceCar = collider;
    }
    return;
  }
  const mainSceneScript* s = mainSceneObject ? mainSceneObject->GetComponent<mainSceneScript>() : nullptr;
  // Leaving during a run keeps the drawn mission's flag, so its offer goes on waiting.
  if ((s && s->isInProgress) || missionIndex >= static_cast<int>(missions.size())) return;
  if (const Ref<GameObject>& m = missions[static_cast<size_t>(missionIndex)])
    if (auto* h = m->GetComponent<hospitalMissionScript>()) h->isStartTouch = false;
}

}  // namespace dw
