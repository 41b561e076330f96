/*
 * Derives the light's phase from scene time alone, so no timer is carried between steps. Start and
 * FixedUpdate ask PhaseAt, and Show updates status, lamps and barrier together when the phase
 * changes.
 */
#include "traffic/trafficLightCycler.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Collider.h"
#include "traffic/trafficLightScript.h"

namespace dw {

DW_COMPONENT(trafficLightCycler)

trafficLightCycler::Phase trafficLightCycler::PhaseAt(double time, int startDelay) const {
  const double cycle = static_cast<double>(greenTime) + yellowTime + redTime;
  if (!(cycle > 0)) return kGreen;
  // With times 10, 2 and 10 the cycle is 22 s: time 35 with delay 5 gives 18, red.
  double t = std::fmod(time + startDelay, cycle);
  // fmod keeps the sign of its first argument, so a negative delay needs this wrap.
  if (t < 0) t += cycle;
  if (t < greenTime) return kGreen;
  if (t < greenTime + yellowTime) return kYellow;
  return kRed;
}

void trafficLightCycler::Start() { FixedUpdate(); }

void trafficLightCycler::FixedUpdate() {
  trafficLightScript* light = GetComponent<trafficLightScript>();
  if (!light) return;
  const Phase phase = PhaseAt(time().time, light->startDelay);
  // The initial -1 matches no phase, so the first pass always shows one.
  if (phase != shown_) Show(*light, phase);
}

void trafficLightCycler::Show(trafficLightScript& light, Phase phase) {
  shown_ = phase;
  light.lightStatus = phase;
  if (light.greenLight) light.greenLight->SetActive(phase == kGreen);
  if (light.yellowLight) light.yellowLight->SetActive(phase == kYellow);
  if (light.redLight) light.redLight->SetActive(phase == kRed);
  if (GameObject* barrier = light.barrier.get()) {
    const bool closed = phase == kRed;
    barrier->tag = closed ? "stopSign" : "Untagged";
    for (Collider* c : barrier->GetComponentsInChildren<Collider>(true)) c->SetEnabled(closed);
  }
}

}  // namespace dw
