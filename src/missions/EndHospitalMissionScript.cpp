/*
 * Mirrors the area's occupancy into its mission's isEndTouch; with no mission set, touches are
 * dropped.
 */
#include "missions/EndHospitalMissionScript.h"

#include "missions/hospitalMissionScript.h"

namespace dw {

DW_COMPONENT(EndHospitalMissionScript)

void EndHospitalMissionScript::Touch(GameObject* collider) {
  if (auto* m = mission ? mission->GetComponent<hospitalMissionScript>() : nullptr) m->isEndTouch = collider != nullptr;
}

}  // namespace dw
