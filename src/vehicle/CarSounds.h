#pragma once
// The sounds of a car beyond its engine loop (which the car controller pitches by the rpm):
// a crash clip chosen by how hard a collision hits, the tyres' squeal while a wheel slides,
// and the explosion when the car is wrecked. Crashes and the explosion are positional
// one-shots at the car; the squeal is a looping source whose volume follows the slide.
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace dw {

class CarState;
class WheelCollider;

class CarSounds : public Behaviour {
 public:
  std::shared_ptr<AudioClip> crashLight;
  std::shared_ptr<AudioClip> crashMedium;
  std::shared_ptr<AudioClip> crashHeavy;
  float lightImpact = 2.0f;    // m/s of relative speed: quieter bumps make no sound
  float mediumImpact = 7.0f;   // m/s
  float heavyImpact = 14.0f;   // m/s
  Ref<AudioSource> squeal;     // looping; silent while no wheel slides
  float squealStart = 2.5f;    // m/s of slide where the squeal begins
  float squealFull = 7.0f;     // m/s of slide at full volume
  std::shared_ptr<AudioClip> explosion;

  // The clip an impact of this relative speed plays, and its volume; null below lightImpact.
  const std::shared_ptr<AudioClip>* CrashClip(float impactSpeed, float* volume) const;
  // The squeal's volume for the hardest slide among the wheels (m/s).
  float SquealVolume(float slide) const;

  void Start() override;
  void Update() override;
  void OnCollisionEnter(const Collision& c) override;

  static void Reflect(auto& t) {
    t.field("crashLight", &CarSounds::crashLight)
        .field("crashMedium", &CarSounds::crashMedium)
        .field("crashHeavy", &CarSounds::crashHeavy)
        .field("lightImpact", &CarSounds::lightImpact)
        .field("mediumImpact", &CarSounds::mediumImpact)
        .field("heavyImpact", &CarSounds::heavyImpact)
        .field("squeal", &CarSounds::squeal)
        .field("squealStart", &CarSounds::squealStart)
        .field("squealFull", &CarSounds::squealFull)
        .field("explosion", &CarSounds::explosion);
  }

 private:
  std::vector<Ref<WheelCollider>> wheels_;
  Ref<CarState> car_;
  bool wasAlive_ = true;
};

}  // namespace dw
