/*
 * Gives a derby car its health and damage and, for bots, its driving. Collisions take hitPoints
 * off; AliveCheck, first in the fixed step, turns the total into smoke, fire and loss of control
 * before any steering. With randomTargets a living bot then chases entries of target and backs out
 * when stuck; otherwise the car follows them in order and counts laps. Both ways use Aim, which
 * leaves the aimed point, in the car's frame, in the Shared service. Update places the health bar.
 */
#include "play/CarControl.h"

#include <cmath>

#include <cstdio>

#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Collision.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshBounds.h"
#include "platform/render/MeshRenderer.h"
#include "platform/vehicles/CarController.h"
#include "game/DerbyRun.h"
#include "game/PrefKeys.h"

namespace dw {

DW_COMPONENT(CarControl)

CarControl::Shared& CarControl::shared() const { return world().service<Shared>(); }

CarController* CarControl::controller() {
  if (!controller_) controller_ = GetComponent<CarController>();
  return controller_.get();
}

void CarControl::Awake() {
  world().service<Application>().screenNeverSleeps = true;
  camera = world().Find("Camera");
  fivePoints = world().Find("5points");
  if (fivePoints) fivePoints->SetActive(false);
  gameMode = world().service<Prefs>().GetInt(keys::kGameMode);
  if (fire) fire->SetActive(false);
  if (smoke) smoke->SetActive(false);
}

void CarControl::Start() {
  if (siren) siren->SetActive(false);
}

void CarControl::Update() {
  GameObject* bar = carHealth.get();
  if (!bar) return;
  Transform& t = bar->transform();
  t.SetPosition(transform().position() + Vec3::Up() * (RoofHeight() + kBillboardOverRoof));
  if (camera) t.LookAt(camera->transform());
  t.SetLocalScale({hitPoints / kFullHitPoints, 0.1f, 0.1f});
  // Never set back: a repaired car keeps its bar's last colour.
  if (hitPoints < kSmokeBelow)
    SetBillboardColour(Color::Red());
  else if (hitPoints < kYellowBelow)
    SetBillboardColour(Color::Yellow());
}

const Bounds& CarControl::BodyBounds() {
  if (bodyMeasured_) return body_;
  // A car without meshes yet (its body is built on start) is measured again next time; until
  // then it counts as a small box round its origin.
  const std::optional<Bounds> box = LocalMeshBounds(gameObject());
  if (!box) return body_ = {{0, 0.2f, 0}, {0.5f, 0.2f, 1}};
  // Set after a successful measurement, so the meshes are not walked again on later calls.
  bodyMeasured_ = true;
  return body_ = *box;
}

float CarControl::RoofHeight() { return std::fmax(BodyBounds().max().y, 0.0f); }

void CarControl::FixedUpdate() {
  AliveCheck();
  if (randomTargets) {
    if (!human && isAlife) BotStep();
    // Also covers a car marked dead while its hitPoints are not negative, which AliveCheck would
    // leave in control.
    if (!isAlife)
      if (auto* c = controller()) c->canControl = false;
  } else {
    WaypointStep();
  }
  // Despite the name this is plain km/h, not a square; BotStep's stall test reads it in the next
  // step.
  if (auto* c = controller()) sqrvelz = c->speed;
}

void CarControl::AliveCheck() {
  // Exactly 0 still counts as alive. A wreck comes through here every step, so the isAlife tests
  // keep the report to DerbyRun and the log line to the first one.
  if (hitPoints < 0) {
    if (isAlife && !human)
      if (auto* run = world().findService<DerbyRun>()) run->BotWrecked();
    if (auto* c = controller()) c->canControl = false;
    if (isAlife) {
      char stamp[32];
      std::snprintf(stamp, sizeof stamp, "%8.2f  ", time().time);
      Log::Info(std::string(stamp) + Describe() + " died, last hit by " +
                (lastHitBy ? lastHitBy->GetComponent<CarControl>() ? lastHitBy->GetComponent<CarControl>()->Describe()
                                                                   : lastHitBy->name
                           : std::string("nobody")));
    }
    isAlife = false;
    if (fire) fire->SetActive(true);
    hitPoints = -1;
    if (smoke) smoke->SetActive(true);
  } else if (hitPoints < kSmokeBelow) {
    if (smoke) smoke->SetActive(true);
  }
}

void CarControl::Aim() {
  if (currentWaypoint < 0 || currentWaypoint >= static_cast<int>(target.size())) return;
  GameObject* aim = target[static_cast<size_t>(currentWaypoint)].get();
  if (!aim) return;
  Vec3 p = aim->transform().position();
  // Levelled to the car's own height, so a target up a slope does not seem farther away.
  p.y = transform().position().y;
  Vec3 local = transform().InverseTransformPoint(p);
  shared().RelativeWaypointPosition = local;
  if (human) return;
  float len = local.Magnitude();
  // The sine of the bearing to the target: a point 3 right and 4 ahead has length 5 and steers
  // 0.6. Length 0 would divide by zero.
  inputSteer = len > 0 ? local.x / len : 0.0f;
  if (auto* c = controller()) {
    c->steerInput = inputSteer;
    c->gasInput = std::fabs(inputSteer) < 1.0f ? 1.0f : 0.0f;
  }
}

namespace {
// A car switched off (an arena thinned to fewer cars) is out of the derby like a dead one.
bool IsCarAlive(const Ref<GameObject>& car) {
  if (!car || !car->activeInHierarchy()) return false;
  auto* cc = car->GetComponent<CarControl>();
  return cc && cc->isAlife;
}
// Unlike IsCarAlive, this lets a wreck that still stands in the arena remain a valid aim.
bool IsSwitchedOff(const Ref<GameObject>& car) { return car && !car->activeInHierarchy(); }
}  // namespace

void CarControl::BotStep() {
  Random& rnd = world().random();
  if (!target.empty()) {
    const int count = static_cast<int>(target.size());
    auto redraw = [&] {
      currentWaypoint = rnd.Range(0, count);
      // At most eight redraws: a derby where every other car is dead still ends with an aim.
      for (int i = 0; i < 8; ++i)
        if (!IsCarAlive(target[static_cast<size_t>(currentWaypoint)])) currentWaypoint = rnd.Range(0, count);
      if (gameMode == 1) currentWaypoint = 0;
    };
    // Nothing stands where a switched-off car was: a bot aiming there picks again at once.
    if (currentWaypoint >= 0 && currentWaypoint < count && IsSwitchedOff(target[static_cast<size_t>(currentWaypoint)]))
      redraw();
    // Aim would put the gas and steering back on and undo the reversing inputs set below.
    if (!isRear) Aim();
    if (shared().RelativeWaypointPosition.Magnitude() < 5.0f) redraw();
  }
  const float now = static_cast<float>(time().time);
  CarController* c = controller();
  // Stall timer: the first step under 2 km/h starts the clock, and any faster step resets it.
  // After more than stopCount seconds the bot holds the brake, which CarController takes as
  // reverse at a standstill, with the steering at -1, 0 or 1.
  if (sqrvelz >= 2.0f) {
    stopTime = now;
    isStop = false;
  } else if (isStop) {
    if (now - stopTime > stopCount && !isRear) {
      if (c) {
        c->gasInput = 0;
        c->brakeInput = 1;
        c->steerInput = static_cast<float>(rnd.Range(-1, 2));
      }
      isRear = true;
      rearTime = now;
    }
  } else {
    isStop = true;
    stopTime = now;
  }
  // Reversing ends on its own clock, whatever the speed. Clearing isStop makes a bot that is still
  // stuck wait the full stopCount again.
  if (isRear && now - rearTime > rearCount) {
    if (c) c->brakeInput = 0;
    isRear = false;
    isStop = false;
  }
}

void CarControl::WaypointStep() {
  if (target.empty()) return;
  Aim();
  // With four targets, reaching index 3 wraps to 0 and adds a lap.
  if (shared().RelativeWaypointPosition.Magnitude() < 1.0f) {
    ++currentWaypoint;
    if (currentWaypoint >= static_cast<int>(target.size())) {
      currentWaypoint = 0;
      ++shared().lap;
    }
  }
}

void CarControl::SetBillboardColour(Color c) {
  if (auto* r = carHealth ? carHealth->GetComponent<MeshRenderer>() : nullptr)
    if (Material* m = r->material(); m && m->color() != c) m->SetColor(c);
}

std::string CarControl::Describe() const {
  std::string who = reportName.empty() ? std::string(human ? "player" : "bot") : reportName;
  return who + " (" + gameObject().name + ")";
}

void CarControl::OnCollisionEnter(const Collision& c) {
  if (c.relativeVelocity.Magnitude() <= kImpactSpeed) return;
  if (c.collider)
    if (auto* other = c.collider->gameObject().GetComponentInParent<CarControl>()) {
      // Hitting something that is not a car leaves the earlier name, so a wreck against a wall is
      // still put down to the last car that struck it.
      lastHitBy = &other->gameObject();
      if (auto* run = world().findService<DerbyRun>()) run->CarHit(static_cast<float>(time().time));
    }
  if (!c.contacts.empty()) {
    point = c.contacts[0].point;
    contPointCoord = transform().InverseTransformPoint(point);
  }
  // The loss grows with the contact's distance along the car from kNoLossZ, not with impact speed:
  // 2 units away costs twice kLossPerUnit.
  if (!hitPointsFromOwner) hitPoints -= kLossPerUnit * std::fabs(contPointCoord.z - kNoLossZ);
}

// Does not touch hitPoints or canControl. The caller must bring hitPoints back to 0 or more, or
// the next AliveCheck wrecks the car again.
void CarControl::Revive() {
  isAlife = true;
  if (fire) fire->SetActive(false);
  if (smoke) smoke->SetActive(false);
  if (auto* c = controller()) c->repairNow = true;
}

void CarControl::DropPlayerTag(GameObject& car) {
  for (Collider* c : car.GetComponentsInChildren<Collider>(true))
    if (c->gameObject().CompareTag("Player")) c->gameObject().tag = "Untagged";
  if (car.CompareTag("Player")) car.tag = "Untagged";
}

}  // namespace dw
