#pragma once
// The world's renderer: every frame it draws each enabled camera — cameras with a target
// texture first, then the window's by depth — with the world's mesh renderers and particle
// effects. Without a graphics device it does nothing; its components still keep their state.
//
// Per camera: clear, opaque draws sorted by shader, material and mesh (fewest state changes),
// then transparent draws (queue 2500 and up, particle effects) back to front, then the camera
// object's OnPostRender hooks. Draws are culled by layer, the view frustum and the quality
// level's draw distance.
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/WorldSystem.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Shader.h"
#include "platform/render/ViewVolume.h"

namespace dw {

class Camera;
class Light;
class MeshRenderer;
class ParticleEffect;
class RenderSettings;
class World;
class Cubemap;

// What a draw needs to know about the camera render it is part of.
struct ViewState {
  Mat4 view, proj, viewProj;
  Vec3 position, right, up, forward;
  unsigned stamp = 0;  // unique per camera render: shader passes reload camera uniforms when it changes
  bool flipY = false;
  ViewVolume volume;  // what this render can draw
  // Lighting of the scene, in the form the shaders take it.
  Vec3 lightDir{0, 1, 0};  // towards the light
  Color lightColor = Color::White();
  Color ambient;
  Color fogColor;
  Vec4 fogParams;   // linear start, linear end, mode (0 off, 1 linear, 2 exp, 3 exp²), density
  float time = 0;
  float specular = 1;
};

// Loads the camera and lighting uniforms into the current pass (once per camera render).
// Loads the camera and lighting uniforms into the current pass, once per camera render.
void ApplyViewUniforms(Shader::Pass& pass, const ViewState& view);
// The object's model and normal matrices.
void ApplyModelUniforms(Shader::Pass& pass, const Mat4& model);


class Renderer : public WorldSystem {
 public:
  explicit Renderer(World& world) : world_(world) {}
  int order() const override { return 0; }
  void Render() override;

  // One camera now, into its target (or, with cube set, into face `face` of it).
  void RenderCamera(Camera& cam, Cubemap* cube = nullptr, int face = 0);

  // Counters of the last Render (all cameras).
  const RenderStats& lastFrame() const { return last_; }

  // Whether anything this world shows can reach a screen: work done only for the eye
  // (particles, the visible wheels' poses) is skipped when not. Without a device (a headless
  // run) nothing can, unless animateUndrawn asks for that work anyway (tests of it).
  bool drawsAnything() const { return animateUndrawn || GraphicsDevice::available(); }
  bool animateUndrawn = false;

  // Components register themselves while enabled.
  void Add(Camera* c) { cameras_.push_back(c); }
  void Remove(Camera* c) { Erase(cameras_, c); }
  void Add(MeshRenderer* r) { renderers_.push_back(r); }
  void Remove(MeshRenderer* r) { Erase(renderers_, r); }
  void Add(ParticleEffect* p) { particles_.push_back(p); }
  void Remove(ParticleEffect* p) { Erase(particles_, p); }
  void Add(Light* l) { lights_.push_back(l); }
  void Remove(Light* l) { Erase(lights_, l); }
  void Add(RenderSettings* s) { settings_.push_back(s); }
  void Remove(RenderSettings* s) { Erase(settings_, s); }

  const std::vector<Camera*>& cameras() const { return cameras_; }
  // Cameras in the order Render draws them.
  std::vector<Camera*> SortedCameras() const;

 private:
  template <class T>
  static void Erase(std::vector<T*>& v, T* x) {
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i] == x) {
        v.erase(v.begin() + static_cast<long>(i));
        return;
      }
  }
  void DrawScene(Camera& cam, ViewState& view, const Rect& viewport);

  struct Item {
    uint64_t key;
    float distance;
    MeshRenderer* renderer;
    ParticleEffect* particles;
    int subMesh;
  };

  World& world_;
  std::vector<Camera*> cameras_;
  std::vector<MeshRenderer*> renderers_;
  std::vector<ParticleEffect*> particles_;
  std::vector<Light*> lights_;
  std::vector<RenderSettings*> settings_;
  std::vector<Item> opaque_, transparent_;
  RenderStats last_;
};

}  // namespace dw
