/*
 * Supplies the two things the encode camera can draw: a small cube, shown through its renderer,
 * and a full-screen quad, drawn after the camera has rendered. The controller switches each on
 * around a single render, and Create must run after matCube is set.
 */
#include "vehicle/CubemapFace.h"

#include <string>

#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/render/Graphics.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"

namespace dw {

void CubemapFace::Create() {
  GameObject& g = world().CreateObject("cubemap_" + std::to_string(gameObject().instanceID()));
  g.SetLayer(gameObject().layer());
  g.transform().SetParent(&transform(), false);
  // Scaled to length 2 along the view, the cube's near side is at 2.207 - 1 = 1.207, where a 45
  // degree view is 2 * 1.207 * tan(22.5) = 1 high, exactly the cube's edge.
  g.transform().SetLocalPosition({0, 0, 2.207f});
  g.AddComponent<MeshFilter>().SetSharedMesh(Primitives::Create(PrimitiveType::Cube));
  auto& r = g.AddComponent<MeshRenderer>();
  r.materials = {matCube};
  r.castShadows = false;
  r.receiveShadows = false;
  r.SetEnabled(false);
  cubeRenderer_ = Ref<MeshRenderer>(&r);
  cube = Ref<Transform>(&g.transform());
}

void CubemapFace::ShowCube(bool on) {
  if (MeshRenderer* r = cubeRenderer_.get()) r->SetEnabled(on);
}

void CubemapFace::OnPostRender(Camera&) {
  if (!renderQuad || !matQuad) return;
  const int pass = renderBlurQuad ? 1 : 0;
  const float o = renderBlurQuad ? offset : 0;
  const Vec2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  // An offset of 0.405 makes the coordinates run from 0.405 to 0.595; the sharp quad uses the full
  // 0 to 1.
  const Vec2 uvs[4] = {{o, o}, {o, 1 - o}, {1 - o, 1 - o}, {1 - o, o}};
  Graphics::DrawOrthoQuad(*matQuad, pass, corners, uvs);
}

}  // namespace dw
