#include "traffic/pedestrianScript.h"

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "traffic/pedestrianWaypointScript.h"

namespace dw {

DW_COMPONENT(pedestrianScript)

void pedestrianScript::Start() { Play("walk"); }

void pedestrianScript::FixedUpdate() {
  GameObject* way = target.get();
  // Arrival counts only while walking: standing on a waypoint whose next one lies within the
  // radius would otherwise start a second wait on every step of the first.
  if (!way || !isWalk) return;
  transform().LookAt(way->transform().position());
  transform().SetPosition(transform().position() + transform().forward() * kStepLength);
  if (Vec3::Distance(transform().position(), way->transform().position()) >= kArrivalRadius) return;
  if (const pedestrianWaypointScript* wp = way->GetComponent<pedestrianWaypointScript>())
    if (GameObject* next = wp->PickNext(world().random())) target = next;
  isWalk = false;
  Play("idle1");
  StartCoroutine(WaypointStop());
}

Coroutine pedestrianScript::WaypointStop() {
  co_await WaitForSeconds(kStandTime);
  Play("walk");
  isWalk = true;
}

void pedestrianScript::Play(const char* state) {
  if (Animator* a = GetComponentInChildren<Animator>()) a->Play(state);
}

}  // namespace dw
