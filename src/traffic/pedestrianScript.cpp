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
  // Turned to the waypoint and stepped on in one move: each move of the figure's root touches
  // every limb under it.
  Transform& t = transform();
  const Vec3 aim = way->transform().position();
  const Vec3 at = t.position();
  const Vec3 d = aim - at;
  const Quat facing = d.SqrMagnitude() < 1e-12f ? t.rotation() : Quat::LookRotation(d, Vec3::Up());
  t.SetPositionAndRotation(at + (facing.Normalized() * Vec3::Forward()) * kStepLength, facing);
  if (Vec3::Distance(t.position(), aim) >= kArrivalRadius) return;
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
