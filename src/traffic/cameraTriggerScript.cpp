#include "traffic/cameraTriggerScript.h"

#include "platform/core/GameObject.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Collider.h"
#include "traffic/visibleTriggerScript.h"

namespace dw {

DW_COMPONENT(cameraTriggerScript)

namespace {
// The visibility trigger behind a collider that came in or went out: the body's object, which
// carries the script.
visibleTriggerScript* TriggerOf(GameObject* body) { return body ? body->GetComponent<visibleTriggerScript>() : nullptr; }
}  // namespace

void cameraTriggerScript::OnTriggerEnter(Collider& other) {
  if (!other.gameObject().CompareTag("visibleTrigger")) return;
  visibleTriggerScript* v = TriggerOf(inside_.Enter(other));
  // A car already on (it never left, or something else switched it on) keeps its motion.
  if (!v || v->isActive || visibleBots >= kMaxVisibleBots) return;
  v->activateCar(true);
  if (!v->isActive) return;  // blocked by an overlapping car that is on
  ++visibleBots;
  v->AdmittedBy(*this);
}

void cameraTriggerScript::OnTriggerExit(Collider& other) {
  if (!other.gameObject().CompareTag("visibleTrigger")) return;
  visibleTriggerScript* v = TriggerOf(inside_.Exit(other));
  if (v && v->isActive) v->activateCar(false);
}

}  // namespace dw
