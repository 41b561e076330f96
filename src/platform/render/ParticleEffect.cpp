/*
 * Ages, moves and emits particles in Update, then turns the living ones into a single mesh of
 * quads in Draw. Enabling registers the effect with the world's Renderer and disabling takes it
 * off and empties the particle list that both steps share. A particle stores its motion, age and
 * random spin, while size and colour are worked out from its age when it is drawn.
 */
#include "platform/render/ParticleEffect.h"

#include <GL/glew.h>

#include "platform/core/World.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Material.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Renderer.h"

namespace dw {

// Living particles take on the new sizes and colours at their next draw, since Draw reads those
// fields afresh; their life span stays as it was set at birth.
void ParticleEffect::ApplyPreset(ParticlePreset p) {
  preset = p;
  switch (p) {
    case ParticlePreset::Custom: break;
    case ParticlePreset::Smoke:
      lifetime = 2.5f, startSize = 0.4f, endSize = 2.2f, startSpeed = 1.2f, spread = 0.35f, buoyancy = 0.6f, drag = 0.4f;
      startColor = {0.30f, 0.30f, 0.32f, 0.75f}, endColor = {0.55f, 0.55f, 0.58f, 0.0f}, additive = false;
      break;
    case ParticlePreset::Fire:
      lifetime = 0.8f, startSize = 0.6f, endSize = 0.15f, startSpeed = 1.6f, spread = 0.3f, buoyancy = 2.0f, drag = 1.0f;
      startColor = {1.0f, 0.65f, 0.15f, 0.9f}, endColor = {0.9f, 0.15f, 0.02f, 0.0f}, additive = true;
      break;
  }
}

// At least 1, even when the scale rounds the product to zero. With maxParticles 200 and a scale of
// 0.5 the cap is 100.
int ParticleEffect::budget() const {
  return std::max(1, static_cast<int>(std::lround(maxParticles * QualitySettings::current().particleScale)));
}

void ParticleEffect::Awake() {
  // A generator of its own, seeded once from the world's: what only a screen shows must not
  // move the game's random draws, or a seeded run would play differently with a screen than
  // without one.
  rng_.Seed(world().random().NextU32());
  // Done once, so settings changed after the first wake survive another Awake.
  if (!presetApplied_) {
    presetApplied_ = true;
    if (preset != ParticlePreset::Custom) ApplyPreset(preset);
  }
}

void ParticleEffect::OnEnable() {
  // Restarts the burst clock that Update compares with duration.
  emitted_ = 0;
  world().service<Renderer>().Add(this);
}

void ParticleEffect::OnDisable() {
  particles_.clear();
  owed_ = 0;
  // The renderer may be absent here, so it is looked up with a null test.
  if (auto* r = world().findService<Renderer>()) r->Remove(this);
}

void ParticleEffect::Update() {
  const float dt = time().deltaTime;
  // Nothing will ever draw them in a world that reaches no screen: nothing to simulate.
  if (dt <= 0 || !world().service<Renderer>().drawsAnything()) return;
  Random& rng = rng_;
  // Age and move; a particle slows by drag and rises by buoyancy (hot smoke, flames).
  const float keep = std::exp(-drag * dt);
  // Survivors are packed towards the front in place; w never passes i, so no unread particle is
  // overwritten.
  size_t w = 0;
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle p = particles_[i];
    p.age += dt;
    if (p.age >= p.life) continue;
    p.velocity = p.velocity * keep + Vec3(0, buoyancy * dt, 0);
    p.position += p.velocity * dt;
    particles_[w++] = p;
  }
  particles_.resize(w);
  emitted_ += dt;
  if (!emit || (duration > 0 && emitted_ > duration)) {
    owed_ = 0;
    return;
  }
  const float scale = QualitySettings::current().particleScale;
  // Carries the fraction between frames: at rate 20, scale 1 and dt 0.016 each frame adds 0.32, so
  // the fourth reaches 1.28, emits one and keeps 0.28.
  owed_ += rate * scale * dt;
  const int cap = budget();
  const Vec3 origin = transform().position(), up = transform().up();
  while (owed_ >= 1.0f) {
    owed_ -= 1.0f;
    // The debt is paid even when the list is full, so no backlog bursts out once room appears.
    if (static_cast<int>(particles_.size()) >= cap) continue;
    Particle p;
    Vec2 side = rng.InsideUnitCircle();
    p.position = origin + Vec3(side.x, 0, side.y) * 0.1f;
    // The disc point that offset the start also gives the sideways push, so particles drift
    // outwards from the origin.
    p.velocity = up * startSpeed + Vec3(side.x, rng.Range(-0.2f, 0.2f), side.y) * spread;
    p.life = lifetime * rng.Range(0.75f, 1.25f);
    p.spin = rng.Range(0.0f, 2 * Mathf::PI);
    p.seed = rng.Value();
    particles_.push_back(p);
  }
}

void ParticleEffect::Draw(const ViewState& view) {
  if (particles_.empty() || !GraphicsDevice::available()) return;
  Material* mat = material.get();
  if (!mat) {
    if (!defaultMaterial_) defaultMaterial_ = std::make_shared<Material>(Shader::Find(additive ? "particleAdd" : "particle"));
    mat = defaultMaterial_.get();
  }
  // Far particles first: blended quads must be drawn back to front.
  std::vector<std::pair<float, const Particle*>> order;
  order.reserve(particles_.size());
  // Depth is measured along the view direction. The pointers stay valid because particles_ does
  // not change during Draw.
  for (const Particle& p : particles_) order.emplace_back(Vec3::Dot(p.position - view.position, view.forward), &p);
  std::sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first > b.first; });

  const size_t n = order.size();
  std::vector<Vec3> pos(n * 4);
  std::vector<Vec2> uv(n * 4);
  std::vector<Color> col(n * 4);
  std::vector<uint32_t> tris(n * 6);
  for (size_t i = 0; i < n; ++i) {
    const Particle& p = *order[i].second;
    float t = p.age / p.life;
    // Halved because r and u reach from the centre to an edge: smoke at t = 0.5 is 1.3 m wide,
    // giving 0.65.
    float size = Mathf::LerpUnclamped(startSize, endSize, t) * 0.5f;
    Color c = Color::Lerp(startColor, endColor, t);
    // For a seed from 0 to 1 the quad turns by between -1 and +1 radian over its life.
    float a = p.spin + t * (p.seed - 0.5f) * 2.0f;
    Vec3 r = (view.right * std::cos(a) + view.up * std::sin(a)) * size;
    Vec3 u = (view.up * std::cos(a) - view.right * std::sin(a)) * size;
    uint32_t b = static_cast<uint32_t>(i * 4);
    pos[b] = p.position - r - u, pos[b + 1] = p.position - r + u, pos[b + 2] = p.position + r + u, pos[b + 3] = p.position + r - u;
    uv[b] = {0, 0}, uv[b + 1] = {0, 1}, uv[b + 2] = {1, 1}, uv[b + 3] = {1, 0};
    col[b] = col[b + 1] = col[b + 2] = col[b + 3] = c;
    uint32_t* o = &tris[i * 6];
    o[0] = b, o[1] = b + 1, o[2] = b + 2, o[3] = b, o[4] = b + 2, o[5] = b + 3;
  }
  quads_.SetVertices(std::move(pos));
  quads_.SetUV(std::move(uv));
  quads_.SetColors(std::move(col));
  quads_.SetTriangles(std::move(tris));
  Shader::Pass* pass = mat->SetPass(0);
  if (!pass) return;
  ApplyViewUniforms(*pass, view);
  ApplyModelUniforms(*pass, Mat4::Identity());
  glDisable(GL_CULL_FACE);
  if (quads_.Bind()) quads_.DrawSubMesh(0);
}

DW_COMPONENT(ParticleEffect)

}  // namespace dw
