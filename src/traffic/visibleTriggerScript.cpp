#include "traffic/visibleTriggerScript.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "traffic/cameraTriggerScript.h"

namespace dw {

DW_COMPONENT(visibleTriggerScript)

void visibleTriggerScript::Start() { activateCar(false); }

void visibleTriggerScript::activateCar(bool active) {
  if (!active) {
    if (GameObject* c = car.get()) {
      Rigidbody* body = c->GetComponent<Rigidbody>();
      // Only a body in the world has a motion to keep: a car already off would overwrite
      // what it had with nothing.
      if (body && body->inWorld()) {
        carSpeed = body->velocity();
        carAngularSpeed = body->angularVelocity();
      }
      if (body && !sawBody_) {
        bodyKinematic_ = body->isKinematic();
        sawBody_ = true;
      }
      if (body) body->SetKinematic(true);
      c->SetActive(false);
    }
    isActive = false;
    Release();
    return;
  }
  // Free: nothing overlaps.
  if (!isCollide && i == 0) {
    SwitchOn();
    return;
  }
  if (!isCollide && i < 1) return;
  if (collisions.empty()) return;
  // Overlapping others: only while none of their cars is on, so two cars never start inside
  // each other.
  for (const Ref<GameObject>& other : collisions) {
    const visibleTriggerScript* v = other ? other->GetComponent<visibleTriggerScript>() : nullptr;
    if (v && v->car && v->car->activeSelf()) return;
  }
  SwitchOn();
}

void visibleTriggerScript::SwitchOn() {
  GameObject* c = car.get();
  if (!c) return;
  c->SetActive(true);
  if (Rigidbody* body = c->GetComponent<Rigidbody>()) {
    body->SetKinematic(bodyKinematic_);
    body->SetVelocity(carSpeed);
    body->SetAngularVelocity(carAngularSpeed);
  }
  isActive = true;
}

void visibleTriggerScript::AdmittedBy(cameraTriggerScript& camera) { admittedBy_ = camera; }

void visibleTriggerScript::Release() {
  if (cameraTriggerScript* camera = admittedBy_.get()) camera->Released(car.get());
  admittedBy_.reset();
}

void visibleTriggerScript::OnTriggerEnter(Collider& other) {
  if (!other.gameObject().CompareTag("visibleTrigger")) return;
  GameObject* arrived = overlaps_.Enter(other);
  if (!arrived) return;
  isCollide = true;
  collisions.emplace_back(arrived);
  ++i;
}

void visibleTriggerScript::OnTriggerExit(Collider& other) {
  if (!other.gameObject().CompareTag("visibleTrigger")) return;
  GameObject* left = overlaps_.Exit(other);
  if (!left) return;
  isCollide = false;
  auto it = std::find(collisions.begin(), collisions.end(), left);
  if (it != collisions.end()) collisions.erase(it);
  --i;
}

void visibleTriggerScript::OnDisable() {
  // Out of the world this trigger hears no Exits, and overlaps found again come back as Enters.
  overlaps_.Clear();
  collisions.clear();
  i = 0;
  isCollide = false;
}

void visibleTriggerScript::OnDestroy() { Release(); }

}  // namespace dw
