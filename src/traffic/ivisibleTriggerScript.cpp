/*
 * Passes tagged entries and exits through one TriggerOccupancy, so a car is switched off only when
 * Exit returns the object that has left; a null result, or an object without a
 * visibleTriggerScript, changes nothing.
 */
#include "traffic/ivisibleTriggerScript.h"

#include "platform/core/GameObject.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Collider.h"
#include "traffic/visibleTriggerScript.h"

namespace dw {

DW_COMPONENT(ivisibleTriggerScript)

void ivisibleTriggerScript::OnTriggerEnter(Collider& other) {
  if (other.gameObject().CompareTag("visibleTrigger")) inside_.Enter(other);
}

void ivisibleTriggerScript::OnTriggerExit(Collider& other) {
  if (!other.gameObject().CompareTag("visibleTrigger")) return;
  GameObject* left = inside_.Exit(other);
  if (visibleTriggerScript* v = left ? left->GetComponent<visibleTriggerScript>() : nullptr) v->activateCar(false);
}

}  // namespace dw
