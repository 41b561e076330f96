/*
 * Decides which colliders count for a mission and turns their enters and exits into Touch calls.
 */
#include "missions/MissionArea.h"

#include "platform/physics/Collider.h"
#include "play/CarControl.h"

namespace dw {

bool IsPlayerCollider(const Collider& c) { return c.gameObject().CompareTag("Player"); }

bool IsPlayerAmbulance(const Collider& c) { return IsPlayerCollider(c) && c.gameObject().name == "ambulance"; }

bool IsPlayersBus(const Collider& c) {
  if (c.gameObject().name != "bus") return false;
  const CarControl* cc = c.gameObject().GetComponentInParent<CarControl>();
  return cc && cc->human;
}

void MissionArea::OnTriggerEnter(Collider& other) {
  if (Qualifies(other) && inside_.Enter(other)) Touch(&other.gameObject());
}

void MissionArea::OnTriggerExit(Collider& other) {
  // With two cars inside, the first departure reports nothing.
  if (inside_.Exit(other) && inside_.empty()) Touch(nullptr);
}

void MissionArea::OnDisable() {
  // Cleared before reporting, so a car still inside at switch-off can count as a new arrival
  // later.
  inside_.Clear();
  Touch(nullptr);
}

}  // namespace dw
