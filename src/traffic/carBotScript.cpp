#include "traffic/carBotScript.h"

#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "traffic/wayPointScript.h"

namespace dw {

DW_COMPONENT(carBotScript)

namespace {

// Tags a traffic car stops for when they are straight ahead: the rear trigger of the car in
// front, the player, and a barrier or sign.
bool Blocks(const GameObject& g) { return g.CompareTag("botTrigger") || g.CompareTag("Player") || g.CompareTag("stopSign"); }

}  // namespace

float carBotScript::now() const { return static_cast<float>(time().time); }

void carBotScript::Start() {
  body_ = GetComponent<Rigidbody>();
  engineSound_ = GetComponent<AudioSource>();
  if (body_ && COM) body_->SetCenterOfMass(COM->localPosition());
}

void carBotScript::FixedUpdate() {
  CheckWay();
  if (randomTargets)
    NavigateRandomWaypoint();
  else
    NavigateTowardsWaypoint();
  if (visibleTrigger) visibleTrigger->transform().SetPositionAndRotation(transform().position(), transform().rotation());
  ShiftGears(now(), engineSound_.get());
  const Vec3 local = body_ ? transform().InverseTransformDirection(body_->velocity()) : Vec3{};
  const float radius = !wColDrive.empty() && wColDrive.front() ? wColDrive.front()->radius : 0.0f;
  CalculateStiffness(local, radius);
  SetValuesToColliders();
}

void carBotScript::CheckWay() {
  Physics& physics = world().service<Physics>();
  // Triggers count (a car's rear "botTrigger" is one), but the look-ahead mask leaves out the
  // layers of checkpoints and visibility triggers, so the ray sees through those. Our own
  // boxes are stepped over: the ray starts inside the car.
  Vec3 origin = transform().position() + Vec3{0, 0.5f, 0};
  const Vec3 ahead = transform().forward();
  for (int tries = 0; tries < 4; ++tries) {
    auto hit = physics.Raycast(origin, ahead, Physics::kMaxRayLength, physics.LookAheadMask(), QueryTriggers::Collide);
    if (!hit) break;
    const Rigidbody* owner = hit->collider->attachedRigidbody();
    if (owner && owner == body_.get()) {
      origin = hit->point + ahead * 0.01f;
      continue;
    }
    isObstacle = Blocks(hit->collider->gameObject());
    return;
  }
  // Open road: nothing to stop for (keeping the last hit would brake the car for ever).
  isObstacle = false;
}

Vec3 carBotScript::Relative(const GameObject& waypoint) const {
  Vec3 p = waypoint.transform().position();
  p.y = transform().position().y;
  return transform().InverseTransformPoint(p);
}

void carBotScript::NavigateTowardsWaypoint() {
  if (target.empty()) return;
  currentWaypoint = Mathf::Clamp(currentWaypoint, 0, static_cast<int>(target.size()) - 1);
  GameObject* way = target[static_cast<size_t>(currentWaypoint)].get();
  if (!way) return;
  if (!isRear) {
    RelativeWaypointPosition = Relative(*way);
    inputSteer = SteerTowards(RelativeWaypointPosition);
    inputTorque = std::fabs(inputSteer) < 1 ? 0.5f : 0.0f;
  }
  const float distance = RelativeWaypointPosition.Magnitude();
  if (distance < 5) {
    if (++currentWaypoint >= static_cast<int>(target.size())) {
      currentWaypoint = 0;
      ++lap;
    }
  }
  GameObject* current = target[static_cast<size_t>(currentWaypoint)].get();
  const wayPointScript* wp = current ? current->GetComponent<wayPointScript>() : nullptr;
  // List mode compares the squared forward velocity with the threshold.
  if (distance < 15 && wp && sqrvelz > wp->speed) inputTorque = 0;
  StopAndReverse(now(), 1);
  if (current) waypointDistance = Vec3::Distance(transform().position(), current->transform().position());
}

void carBotScript::NavigateRandomWaypoint() {
  GameObject* way = currentWaypointObject.get();
  if (!way) {
    // Straight on until the first "checkpoint" hands out a waypoint.
    inputSteer = 0;
    inputTorque = 0.5f;
    return;
  }
  if (!isRear) {
    RelativeWaypointPosition = Relative(*way);
    inputSteer = SteerTowards(RelativeWaypointPosition);
    inputTorque = std::fabs(inputSteer) < 1 ? 0.5f : 0.0f;
    const float distance = RelativeWaypointPosition.Magnitude();
    const wayPointScript* wp = way->GetComponent<wayPointScript>();
    // Random routes compare the wheel speed figure with the threshold, braking harder the
    // nearer the waypoint (at most full brake, and none for a waypoint under the car).
    if (distance < 25 && wp && carSpeedKPH > wp->speed)
      inputTorque = distance > 1e-4f ? Mathf::Clamp(-1 / distance, -1.0f, 0.0f) : 0.0f;
  }
  StopAndReverse(now(), 1);
  waypointDistance = Vec3::Distance(transform().position(), way->transform().position());
}

void carBotScript::OnTriggerEnter(Collider& other) {
  if (!wayPointScript::TakeCheckpoint(other.gameObject(), world().random(), currentWaypointObject, firstRotation)) return;
  Vec3 aim = currentWaypointObject->transform().position();
  aim.y = transform().position().y;  // turn about the vertical only
  transform().LookAt(aim);
}

}  // namespace dw
