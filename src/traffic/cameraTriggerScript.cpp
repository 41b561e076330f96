#include "traffic/cameraTriggerScript.h"

#include <cstdio>
#include <string>

#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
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
  if (!v || v->isActive) return;
  if (visibleBots >= kMaxVisibleBots) {
    LogCar("full, stays off:", v->car.get());
    return;
  }
  v->activateCar(true);
  if (!v->isActive) {  // blocked by an overlapping car that is on
    LogCar("overlapped, stays off:", v->car.get());
    return;
  }
  ++visibleBots;
  v->AdmittedBy(*this);
  LogCar("on:", v->car.get());
}

void cameraTriggerScript::Released(const GameObject* car) {
  --visibleBots;
  LogCar("off:", car);
}

void cameraTriggerScript::LogCar(const char* what, const GameObject* car) const {
  if (!car || !world().service<Application>().Logs("traffic")) return;
  const Vec3 p = car->transform().position();
  char line[160];
  std::snprintf(line, sizeof line, "%8.2f  traffic %s %s at (%.0f, %.0f), %d on", time().time, what, car->name.c_str(),
                p.x, p.z, visibleBots);
  Log::Info(line);
}

void cameraTriggerScript::OnTriggerExit(Collider& other) {
  if (!other.gameObject().CompareTag("visibleTrigger")) return;
  visibleTriggerScript* v = TriggerOf(inside_.Exit(other));
  if (v && v->isActive) v->activateCar(false);
}

}  // namespace dw
