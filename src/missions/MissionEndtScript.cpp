/*
 * Raises the mission's isEndTouch on arrival and lowers it once the area is empty.
 */
#include "missions/MissionEndtScript.h"

#include "missions/MissionScript.h"

namespace dw {

DW_COMPONENT(MissionEndtScript)

void MissionEndtScript::Touch(GameObject* collider) {
  if (MissionScript* m = mission()) m->isEndTouch = collider != nullptr;
}

}  // namespace dw
