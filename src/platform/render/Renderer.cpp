/*
 * Turns the components registered with a world into GL draws. Mesh renderers, lights and render
 * settings join the Renderer's lists when enabled and leave when disabled. Render sorts the active
 * cameras and hands them to RenderCamera, which binds and clears a target, fills a ViewState and
 * calls DrawScene between the camera's hooks. DrawScene adds the lighting to that state, gathers
 * visible items into two lists, sorts them and draws, rebinding materials and meshes just when
 * they change. The accessors at the top give a mesh filter or renderer its own copy before it is
 * edited.
 */
#include "platform/render/Renderer.h"

#include <GL/glew.h>

#include <algorithm>
#include <tuple>

#include "platform/core/Application.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/QualitySettings.h"

namespace dw {

// ---- components that register with the renderer -----------------------------------------------

Mesh* MeshFilter::mesh() {
  // The result is for editing, so a shared mesh is copied first and other users of it keep their
  // shape. While ownsMesh_ stays set, later calls return the same copy.
  if (!mesh_) {
    mesh_ = std::make_shared<Mesh>();
    ownsMesh_ = true;
  } else if (!ownsMesh_) {
    mesh_ = std::make_shared<Mesh>(*mesh_);
    ownsMesh_ = true;
  }
  return mesh_.get();
}

const std::shared_ptr<Material>& MeshRenderer::sharedMaterial() const {
  // The function returns a reference, so an empty list needs a null pointer that outlives the
  // call.
  static const std::shared_ptr<Material> none;
  return materials.empty() ? none : materials[0];
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> m) {
  if (materials.empty()) materials.resize(1);
  materials[0] = std::move(m);
  // The new material may be shared, so the next material() call has to copy it again before
  // handing it out for edits.
  ownsMaterial_ = false;
}

// Copies slot 0 on first use, so edits stay with this renderer; the other slots remain shared.
// Null when slot 0 is empty.
Material* MeshRenderer::material() {
  if (materials.empty() || !materials[0]) return nullptr;
  if (!ownsMaterial_) {
    materials[0] = std::make_shared<Material>(*materials[0]);
    ownsMaterial_ = true;
  }
  return materials[0].get();
}

MeshFilter* MeshRenderer::filter() {
  // A null result is not remembered: the lookup runs again until a filter is found.
  if (!filter_) filter_ = GetComponent<MeshFilter>();
  return filter_;
}

void MeshRenderer::OnEnable() { world().service<Renderer>().Add(this); }
void MeshRenderer::OnDisable() {
  if (auto* r = world().findService<Renderer>()) r->Remove(this);
}
void Light::OnEnable() { world().service<Renderer>().Add(this); }
void Light::OnDisable() {
  if (auto* r = world().findService<Renderer>()) r->Remove(this);
}
void RenderSettings::OnEnable() { world().service<Renderer>().Add(this); }
void RenderSettings::OnDisable() {
  if (auto* r = world().findService<Renderer>()) r->Remove(this);
}

DW_COMPONENT(MeshFilter)
DW_COMPONENT(MeshRenderer)
DW_COMPONENT(Light)
DW_COMPONENT(RenderSettings)

// ---- uniforms -------------------------------------------------------------------------------------

namespace {
// One counter for the process, because Shader::Find shares passes between worlds. With a counter
// per renderer, two worlds could reach the same stamp and one would draw with the other's camera.
unsigned g_stamp = 0;

void Mat(int loc, const Mat4& m) {
  // GL gives location -1 to a uniform the linked program does not use; these helpers skip it.
  if (loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, &m.m[0][0]);
}
void V3(int loc, Vec3 v) {
  if (loc >= 0) glUniform3f(loc, v.x, v.y, v.z);
}
void C4(int loc, Color c) {
  if (loc >= 0) glUniform4f(loc, c.r, c.g, c.b, c.a);
}
}  // namespace

void ApplyViewUniforms(Shader::Pass& p, const ViewState& v) {
  // Uniform values stay in a program until overwritten, so one load per stamp is enough. glUniform
  // writes to the program in use, so the pass has to be bound before this is called.
  if (p.cameraStamp == v.stamp) return;
  p.cameraStamp = v.stamp;
  Mat(p.builtin[Shader::kView], v.view);
  Mat(p.builtin[Shader::kProj], v.proj);
  V3(p.builtin[Shader::kCameraPos], v.position);
  V3(p.builtin[Shader::kLightDir], v.lightDir);
  C4(p.builtin[Shader::kLightColor], v.lightColor);
  C4(p.builtin[Shader::kAmbient], v.ambient);
  C4(p.builtin[Shader::kFogColor], v.fogColor);
  if (int l = p.builtin[Shader::kFogParams]; l >= 0) glUniform4f(l, v.fogParams.x, v.fogParams.y, v.fogParams.z, v.fogParams.w);
  if (int l = p.builtin[Shader::kTime]; l >= 0) glUniform1f(l, v.time);
  if (int l = p.builtin[Shader::kQuality]; l >= 0) glUniform4f(l, v.specular, 0, 0, 0);
}

void ApplyModelUniforms(Shader::Pass& p, const Mat4& model) {
  Mat(p.builtin[Shader::kModel], model);
  // The inverse is worked out just for shaders that have the uniform. A model scaled by 2 along x
  // gets 0.5 there; translation drops out with the fourth row and column.
  if (int l = p.builtin[Shader::kNormalMatrix]; l >= 0) {
    // Normals transform by the inverse transpose, so non-uniform scale keeps them perpendicular.
    Mat4 it = model.Inverse().Transposed();
    float n[9] = {it.m[0][0], it.m[0][1], it.m[0][2], it.m[1][0], it.m[1][1], it.m[1][2], it.m[2][0], it.m[2][1], it.m[2][2]};
    glUniformMatrix3fv(l, 1, GL_FALSE, n);
  }
}

// ---- the frame --------------------------------------------------------------------------------------

std::vector<Camera*> Renderer::SortedCameras() const {
  std::vector<Camera*> cams;
  for (Camera* c : cameras_)
    if (c->isActiveAndEnabled()) cams.push_back(c);
  // Cameras that fill textures go first, so screen cameras can show what they drew this frame.
  std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) {
    // A texture camera at depth 5 still precedes a screen camera at depth -1, as depth counts only
    // within a group. The sort is stable, so equal depths keep registration order.
    bool ta = a->targetTexture != nullptr, tb = b->targetTexture != nullptr;
    if (ta != tb) return ta;
    return a->depth < b->depth;
  });
  return cams;
}

void Renderer::Render() {
  if (!GraphicsDevice::available()) return;
  RenderStats before = GraphicsDevice::stats();
  auto& app = world_.service<Application>();
  // The window: cameras and blits that name no texture draw here.
  Graphics::BindTarget({0, app.screenWidth, app.screenHeight, false});
  if (QualitySettings::current().antiAliasing > 0)
    glEnable(GL_MULTISAMPLE);
  else
    glDisable(GL_MULTISAMPLE);
  for (Camera* c : SortedCameras()) RenderCamera(*c);
  Graphics::BindTarget({0, app.screenWidth, app.screenHeight, false});
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_SCISSOR_TEST);
  RenderStats after = GraphicsDevice::stats();
  // The device's counters run on across frames, so this frame's share is the difference. Cameras
  // rendered outside Render are not in it.
  last_.drawCalls = after.drawCalls - before.drawCalls;
  last_.triangles = after.triangles - before.triangles;
  last_.bufferUploads = after.bufferUploads - before.bufferUploads;
  last_.cameraRenders = after.cameraRenders - before.cameraRenders;
}

void Renderer::RenderCamera(Camera& cam, Cubemap* cube, int face) {
  if (!GraphicsDevice::available()) return;
  auto& app = world_.service<Application>();
  // A camera can be rendered while another target is in use, for example from a hook, so the
  // current one is remembered and put back at the end.
  Graphics::Target keep = Graphics::currentTarget();
  Graphics::Target t;
  Rect vp;
  Quat rot = cam.transform().rotation();
  Mat4 proj;
  if (cube) {
    t = {cube->faceFramebuffer(face), cube->size(), cube->size(), true};
    vp = {0, 0, static_cast<float>(cube->size()), static_cast<float>(cube->size())};
    // A face ignores the camera's own rotation and field of view: six square 90-degree views
    // together cover every direction without gaps.
    rot = Quat::Euler(Cubemap::FaceEuler(face));
    proj = Mat4::Perspective(90, 1, cam.nearClipPlane, cam.farClipPlane);
  } else if (cam.targetTexture) {
    t = {cam.targetTexture->framebuffer(), cam.targetTexture->width(), cam.targetTexture->height(), false};
    vp = cam.pixelRect();
    proj = cam.projectionMatrix();
  } else {
    t = {0, app.screenWidth, app.screenHeight, false};
    vp = cam.pixelRect();
    proj = cam.projectionMatrix();
  }
  if ((cube || cam.targetTexture) && t.framebuffer == 0) return;  // the target could not be made
  if (vp.width < 1 || vp.height < 1) return;

  ViewState view;
  view.position = cam.transform().position();
  view.right = rot * Vec3::Right();
  view.up = rot * Vec3::Up();
  view.forward = rot * Vec3::Forward();
  view.view = Mat4::TRS(view.position, rot, Vec3::One()).Inverse();
  // A cube face is stored the other way up from a screen image (GL's cube map convention).
  view.flipY = cube != nullptr;
  // Negating y in clip space mirrors the image, which also reverses the winding of triangles on
  // the target. viewProj is built afterwards so culling uses the same projection as drawing.
  view.proj = view.flipY ? Mat4::Scale({1, -1, 1}) * proj : proj;
  view.viewProj = view.proj * view.view;
  view.stamp = ++g_stamp;
  view.time = static_cast<float>(world_.time().time);
  // Culling stops at the nearer limit: a far clip of 1000 m at level "Good" gives 500 m.
  view.volume = ViewVolume(view.viewProj, view.position, std::min(cam.farClipPlane, QualitySettings::current().drawDistance));

  Graphics::BindTarget(t);
  glViewport(static_cast<int>(vp.x), static_cast<int>(vp.y), static_cast<int>(vp.width), static_cast<int>(vp.height));
  // glClear ignores the viewport but obeys the scissor box and the write masks, so these are set
  // before it. A split-screen camera then clears only its own part, and a mask left off earlier
  // cannot block the clear.
  glScissor(static_cast<int>(vp.x), static_cast<int>(vp.y), static_cast<int>(vp.width), static_cast<int>(vp.height));
  glEnable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  switch (cam.clearFlags) {
    case CameraClearFlags::Skybox:
    case CameraClearFlags::SolidColor:
      glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, cam.backgroundColor.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
      break;
    // Colour is kept, so this camera draws over what the target already shows.
    case CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT); break;
    case CameraClearFlags::Nothing: break;
  }
  glEnable(GL_DEPTH_TEST);
  ++GraphicsDevice::stats().cameraRenders;

  // Hooks run with this camera's target bound and already cleared, before view has its lighting.
  for (auto& c : cam.gameObject().components())
    if (auto* h = dynamic_cast<CameraHook*>(c.get()); h && c->isActiveAndEnabled()) h->OnPreRender(cam);
  DrawScene(cam, view, vp);
  for (auto& c : cam.gameObject().components())
    if (auto* h = dynamic_cast<CameraHook*>(c.get()); h && c->isActiveAndEnabled()) h->OnPostRender(cam);

  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  // With no width in the saved target there is nothing to bind, so just the record is restored.
  if (keep.width > 0)
    Graphics::BindTarget(keep);
  else
    Graphics::currentTarget() = keep;
}

void Renderer::DrawScene(Camera& cam, ViewState& view, const Rect&) {
  const QualityLevel& q = QualitySettings::current();
  // The sun and the sky.
  view.lightDir = Vec3(0.35f, 0.8f, -0.45f).Normalized();
  view.lightColor = Color(1, 1, 1, 1);
  // The first active directional light in registration order wins; without one the defaults above
  // stand. Its forward is the way light travels, hence the minus sign.
  for (Light* l : lights_)
    if (l->isActiveAndEnabled() && l->type == LightType::Directional) {
      view.lightDir = -l->transform().forward();
      view.lightColor = l->color * l->intensity;
      break;
    }
  RenderSettings* rs = nullptr;
  // Here the last enabled settings win, the opposite of the lights.
  for (RenderSettings* s : settings_)
    if (s->isActiveAndEnabled()) rs = s;
  view.ambient = rs ? rs->ambientLight : Color(0.35f, 0.37f, 0.42f, 1);
  if (rs && rs->fog && q.fog) {
    view.fogColor = rs->fogColor;
    view.fogParams = Vec4(rs->fogStartDistance, rs->fogEndDistance, static_cast<float>(static_cast<int>(rs->fogMode)), rs->fogDensity);
  } else {
    // Mode 0 turns fog off; start 0 and end 1 keep the range from being zero.
    view.fogParams = Vec4(0, 1, 0, 0);
  }
  view.specular = q.specular ? 1.0f : 0.0f;
  const float maxDistance = view.volume.reach;

  // These lists are members shared by all camera renders, so DrawScene must not be entered again
  // while it loops over them. Camera hooks run outside it and may render other cameras.
  opaque_.clear();
  transparent_.clear();
  for (MeshRenderer* r : renderers_) {
    // The layer number picks a bit of the mask: layer 3 is drawn by a mask of 8, as 8 >> 3 is 1.
    if (!((cam.cullingMask >> r->gameObject().layer()) & 1)) continue;
    Vec3 c;
    float radius;
    // After this test the filter, its mesh and at least one material are taken for granted; with
    // an empty list, size() - 1 below would wrap round.
    if (!DrawnSphere(*r, c, radius) || !view.volume.Holds(c, radius)) continue;
    Mesh* mesh = r->filter()->sharedMesh().get();
    float dist = Vec3::Distance(c, view.position);
    for (int sub = 0; sub < mesh->subMeshCount(); ++sub) {
      // Submeshes beyond the list reuse the last material: three submeshes with two materials take
      // 0, 1, 1.
      Material* mat = r->materials[std::min(static_cast<size_t>(sub), r->materials.size() - 1)].get();
      if (!mat) continue;
      Item it{static_cast<uint64_t>(mat->queue()), dist, r, nullptr, sub};
      (mat->queue() >= 2500 ? transparent_ : opaque_).push_back(it);
    }
  }
  for (ParticleEffect* p : particles_) {
    if (!((cam.cullingMask >> p->gameObject().layer()) & 1) || p->particleCount() == 0) continue;
    float dist = Vec3::Distance(p->transform().position(), view.position);
    // Effects are tested by the distance of their origin alone, not against the frustum, as their
    // particles may spread away from it.
    if (dist > maxDistance) continue;
    transparent_.push_back({3000, dist, nullptr, p, 0});
  }

  // Has to pick the same material as the gathering loop, which dropped null ones; the sort and
  // drawMesh rely on that when they dereference it.
  auto matOf = [](const Item& i) {
    const auto& ms = i.renderer->materials;
    return ms[std::min(static_cast<size_t>(i.subMesh), ms.size() - 1)].get();
  };
  std::sort(opaque_.begin(), opaque_.end(), [&](const Item& a, const Item& b) {
    Material *ma = matOf(a), *mb = matOf(b);
    // Comparing addresses gives no meaningful order, but it puts equal shaders, materials and
    // meshes next to each other.
    return std::make_tuple(a.key, ma->shader().get(), ma, a.renderer->filter()->sharedMesh().get()) <
           std::make_tuple(b.key, mb->shader().get(), mb, b.renderer->filter()->sharedMesh().get());
  });
  std::sort(transparent_.begin(), transparent_.end(), [](const Item& a, const Item& b) {
    // Lower queues go first, and within a queue the farthest: at 3000, an item 40 m away is drawn
    // before one at 10 m, and a nearer or farther 3100 item follows both.
    return a.key != b.key ? a.key < b.key : a.distance > b.distance;
  });

  Material* curMat = nullptr;
  Mesh* curMesh = nullptr;
  Shader::Pass* pass = nullptr;
  auto drawMesh = [&](const Item& it) {
    Material* mat = matOf(it);
    if (mat != curMat) {
      curMat = mat;
      pass = mat->SetPass(0);
      if (pass) ApplyViewUniforms(*pass, view);
    }
    // A material whose pass could not be set leaves pass null, so its items are skipped until the
    // material changes.
    if (!pass) return;
    ApplyModelUniforms(*pass, it.renderer->transform().localToWorldMatrix());
    Mesh* mesh = it.renderer->filter()->sharedMesh().get();
    if (mesh != curMesh) {
      if (!mesh->Bind()) return;
      // Recorded only after a successful Bind, so a mesh that failed is tried again for its next
      // item.
      curMesh = mesh;
    }
    mesh->DrawSubMesh(it.subMesh);
  };
  for (const Item& it : opaque_) drawMesh(it);
  for (const Item& it : transparent_) {
    if (it.particles) {
      it.particles->Draw(view);
      // The effect's drawing may change the bound program and buffers, so the cached state is
      // forgotten. Otherwise a following mesh with the same material as before would skip SetPass.
      curMat = nullptr, curMesh = nullptr, pass = nullptr;
    } else {
      drawMesh(it);
    }
  }
}

}  // namespace dw
