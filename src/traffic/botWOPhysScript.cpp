#include "traffic/botWOPhysScript.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "traffic/wayPointScript.h"

namespace dw {

DW_COMPONENT(botWOPhysScript)

namespace {
// Pitch or roll this far from level means the car lies on its side or its roof.
bool Tipped(float degrees) {
  const float a = std::fabs(degrees);
  return a > 80 && a < 280;
}
}  // namespace

void botWOPhysScript::FixedUpdate() {
  if (GameObject* way = currentWaypointObject.get()) {
    oldAngles = transform().eulerAngles();
    transform().LookAt(way->transform().position());
    const float heading = transform().eulerAngles().y;
    // 5 % of the way round per step, keeping pitch and roll.
    transform().SetEulerAngles({oldAngles.x, Mathf::LerpAngle(oldAngles.y, heading, 0.05f), oldAngles.z});
    if (Tipped(oldAngles.x) || Tipped(oldAngles.z))
      transform().SetEulerAngles({0, Mathf::LerpAngle(oldAngles.y, transform().eulerAngles().y, 0.1f), 0});
  }
  const Vec3 next = transform().position() + transform().forward() * 0.1f;
  // A kinematic body is carried to its next place by a move target, so the physics gives it
  // the velocity of the slide: it shoves what it drives into instead of sinking through it.
  Rigidbody* body = GetComponent<Rigidbody>();
  if (body && body->isKinematic()) {
    body->MoveRotation(transform().rotation());
    body->MovePosition(next);
  } else {
    transform().SetPosition(next);
  }
  if (visibleTrigger) visibleTrigger->transform().SetPosition(next);
}

void botWOPhysScript::OnTriggerEnter(Collider& other) {
  if (wayPointScript::TakeCheckpoint(other.gameObject(), world().random(), currentWaypointObject, firstRotation))
    transform().LookAt(currentWaypointObject->transform().position());
}

}  // namespace dw
