/*
 * Turns a car's collisions, wheel slide and loss of life into sound. Start gathers the wheels and
 * the car's state, which Update then polls each frame for the explosion and the squeal. Collisions
 * take a separate path: OnCollisionEnter passes the relative speed through CrashClip and plays
 * what it picks.
 */
#include "vehicle/CarSounds.h"

#include <algorithm>

#include "platform/audio/Audio.h"
#include "platform/core/Math.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Collision.h"
#include "platform/physics/WheelCollider.h"
#include "game/CarState.h"
#include "vehicle/WheelSlip.h"

namespace dw {

DW_COMPONENT(CarSounds)

const std::shared_ptr<AudioClip>* CarSounds::CrashClip(float speed, float* volume) const {
  if (speed < lightImpact) return nullptr;
  // Within a band the clip grows louder with the speed; the next band's clip takes over
  // at its threshold.
  auto band = [&](float from, float to) { return std::clamp(0.6f + 0.4f * (speed - from) / std::max(0.01f, to - from), 0.0f, 1.0f); };
  // Tested from the hardest band down, so the thresholds must rise from light to heavy.
  if (speed >= heavyImpact) {
    *volume = 1;
    return &crashHeavy;
  }
  // With the default thresholds, 10.5 m/s gives 0.6 + 0.4 * 3.5 / 7 = 0.8.
  if (speed >= mediumImpact) {
    *volume = band(mediumImpact, heavyImpact);
    return &crashMedium;
  }
  *volume = band(lightImpact, mediumImpact);
  return &crashLight;
}

float CarSounds::SquealVolume(float slide) const {
  // The 0.01 floor avoids a division by zero when both thresholds are equal.
  return std::clamp((slide - squealStart) / std::max(0.01f, squealFull - squealStart), 0.0f, 1.0f);
}

void CarSounds::Start() {
  for (WheelCollider* w : gameObject().GetComponentsInChildren<WheelCollider>()) wheels_.push_back(Ref<WheelCollider>(w));
  car_ = Ref<CarState>(GetComponent<CarState>());
  if (CarState* c = car_.get()) wasAlive_ = c->isAlife;
}

void CarSounds::Update() {
  if (CarState* c = car_.get()) {
    // Fires only on the change from alive to wrecked, so one wreck makes one explosion.
    if (wasAlive_ && !c->isAlife) world().service<Audio>().PlayClipAtPoint(explosion, transform().position());
    wasAlive_ = c->isAlife;
  }
  AudioSource* s = squeal.get();
  if (!s) return;
  float slide = 0;
  for (const Ref<WheelCollider>& w : wheels_)
    if (const WheelCollider* wc = w.get()) slide = std::max(slide, SlideSpeed(*wc));
  s->volume = SquealVolume(slide);
  // Play is called only on a stopped source, so the loop is not restarted every frame.
  if (s->volume > 0 && !s->isPlaying()) s->Play();
  if (s->volume <= 0 && s->isPlaying()) s->Stop();
}

void CarSounds::OnCollisionEnter(const Collision& c) {
  float volume = 0;
  const std::shared_ptr<AudioClip>* clip = CrashClip(c.relativeVelocity.Magnitude(), &volume);
  if (!clip) return;
  const Vec3 at = c.contactCount() > 0 ? c.GetContact(0).point : transform().position();
  world().service<Audio>().PlayClipAtPoint(*clip, at, volume);
}

}  // namespace dw
