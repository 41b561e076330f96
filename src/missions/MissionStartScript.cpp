/*
 * Turns the area's touch reports into the mission's isStartTouch flag; a null collider clears it.
 */
#include "missions/MissionStartScript.h"

#include "missions/MissionScript.h"

namespace dw {

DW_COMPONENT(MissionStartScript)

void MissionStartScript::Touch(GameObject* collider) {
  if (MissionScript* m = mission()) m->isStartTouch = collider != nullptr;
}

}  // namespace dw
