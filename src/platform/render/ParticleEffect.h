#pragma once
// Billboard particles for smoke and fire. Particles are simulated on the CPU in Update and
// drawn as camera-facing quads, one draw call per effect. Switching emission off lets the
// living particles fade out; disabling the component removes them at once.
#include <memory>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Random.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderCodecs.h"

namespace dw {

class Material;
struct ViewState;

enum class ParticlePreset { Custom = 0, Smoke = 1, Fire = 2 };

class ParticleEffect : public Behaviour {
 public:
  // Smoke and Fire set the look and motion (everything below except emit, rate and
  // maxParticles) when the effect wakes; Custom (0) keeps the values data gives.
  ParticlePreset preset = ParticlePreset::Smoke;
  bool emit = true;
  float rate = 20;             // particles per second
  int maxParticles = 200;      // before the quality level's scale
  float duration = 0;          // s of emission after it is switched on (a burst); 0: no end
  float lifetime = 2.5f;       // s
  float startSize = 0.4f;      // m
  float endSize = 2.0f;        // m
  float startSpeed = 1.2f;     // m/s along the object's up axis
  float spread = 0.35f;        // m/s of random sideways speed
  float buoyancy = 0.6f;       // m/s² upwards
  float drag = 0.4f;           // 1/s
  Color startColor{0.35f, 0.35f, 0.35f, 0.7f};
  Color endColor{0.6f, 0.6f, 0.6f, 0.0f};
  bool additive = false;       // fire glows (adds light), smoke covers
  std::shared_ptr<Material> material;  // default: the particle shader

  static void Reflect(auto& t) {
    t.field("preset", &ParticleEffect::preset)
        .field("emit", &ParticleEffect::emit)
        .field("rate", &ParticleEffect::rate)
        .field("maxParticles", &ParticleEffect::maxParticles)
        .field("duration", &ParticleEffect::duration)
        .field("lifetime", &ParticleEffect::lifetime)
        .field("startSize", &ParticleEffect::startSize)
        .field("endSize", &ParticleEffect::endSize)
        .field("startSpeed", &ParticleEffect::startSpeed)
        .field("spread", &ParticleEffect::spread)
        .field("buoyancy", &ParticleEffect::buoyancy)
        .field("drag", &ParticleEffect::drag)
        .field("startColor", &ParticleEffect::startColor)
        .field("endColor", &ParticleEffect::endColor)
        .field("additive", &ParticleEffect::additive)
        .field("material", &ParticleEffect::material);
  }

  // Applies a preset's settings now.
  void ApplyPreset(ParticlePreset p);
  void SetEmission(bool on) { emit = on; }
  void Clear() { particles_.clear(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  // The cap after the quality level's particle scale.
  int budget() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  // Builds the camera-facing quads and draws them (the renderer calls this).
  void Draw(const ViewState& view);


 private:
  struct Particle {
    Vec3 position, velocity;
    float age = 0, life = 1, spin = 0, seed = 0;
  };
  std::vector<Particle> particles_;
  float owed_ = 0;  // fraction of a particle owed by the emission rate
  float emitted_ = 0;  // s of emission since it was switched on
  Random rng_;
  bool presetApplied_ = false;
  Mesh quads_;
  std::shared_ptr<Material> defaultMaterial_;
};

}  // namespace dw
