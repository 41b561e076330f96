#include "missions/catapultScript.h"

#include "platform/data/Reflection.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace dw {

DW_COMPONENT(catapultScript)

void catapultScript::Start() { body_ = GetComponent<Rigidbody>(); }

void catapultScript::FixedUpdate() {
  if (isShot && body_) body_->AddTorque(torque);
}

void catapultScript::OnTriggerEnter(Collider& other) {
  if (other.gameObject().CompareTag("Player")) isShot = true;
  StopAtTheEnd(other);
}

// The stop counts from the first step it is inside, as in every later one.
void catapultScript::OnTriggerStay(Collider& other) { StopAtTheEnd(other); }

void catapultScript::StopAtTheEnd(const Collider& other) {
  if (other.gameObject().CompareTag("zatvorEnd")) isShot = false;
}

}  // namespace dw
