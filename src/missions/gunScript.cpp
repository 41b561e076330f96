/*
 * Pushes a body once per arrival, with inside_ matching enters to exits so that a body already
 * inside gets no second push.
 */
#include "missions/gunScript.h"

#include "platform/core/GameObject.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace dw {

DW_COMPONENT(gunScript)

void gunScript::OnTriggerEnter(Collider& other) {
  GameObject* arrived = inside_.Enter(other);
  if (!arrived) return;
  if (Rigidbody* body = arrived->GetComponent<Rigidbody>()) body->AddForce(direction);
}

void gunScript::OnTriggerExit(Collider& other) { inside_.Exit(other); }

// A body left in the list would not count as a new arrival after the pad is switched on again.
void gunScript::OnDisable() { inside_.Clear(); }

}  // namespace dw
