#include "missions/disableControlsTriggerScript.h"

#include "platform/data/Reflection.h"
#include "platform/physics/Collider.h"

namespace dw {

DW_COMPONENT(disableControlsTriggerScript)

void disableControlsTriggerScript::OnTriggerEnter(Collider& other) {
  // The player is recognised; taking the controls away is left undone, as the game ships it.
  if (!other.gameObject().CompareTag("Player")) return;
}

}  // namespace dw
