/*
 * Sets isFall on touching a fall area; other triggers are ignored and repeated touches change
 * nothing.
 */
#include "missions/skittleScript.h"

#include "platform/data/Reflection.h"
#include "platform/physics/Collider.h"

namespace dw {

DW_COMPONENT(skittleScript)

void skittleScript::OnTriggerEnter(Collider& other) {
  if (other.gameObject().CompareTag("fallTrigger")) isFall = true;
}

}  // namespace dw
