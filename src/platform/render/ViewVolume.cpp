/*
 * Reduces a camera to six world-space planes and a maximum distance, and tests spheres against
 * them. Of builds the volume from the camera's matrices, DrawnSphere gives the sphere for a mesh
 * renderer, and Holds compares the two.
 */
#include "platform/render/ViewVolume.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/QualitySettings.h"

namespace dw {

ViewVolume::ViewVolume(const Mat4& m, Vec3 eyePosition, float maxDistance) : eye(eyePosition), reach(maxDistance) {
  // The planes straight from the rows of the combined matrix (Gribb and Hartmann 2001).
  auto row = [&](int r) { return Vec4(m.m[0][r], m.m[1][r], m.m[2][r], m.m[3][r]); };
  Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  auto add = [](Vec4 a, Vec4 b, float s) { return Vec4(a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, a.w + b.w * s); };
  // A clip-space point is inside when -w <= x <= w, which gives row 3 plus and minus row 0; y and
  // z work alike.
  const Vec4 raw[6] = {add(r3, r0, 1), add(r3, r0, -1), add(r3, r1, 1), add(r3, r1, -1), add(r3, r2, 1), add(r3, r2, -1)};
  for (int i = 0; i < 6; ++i) {
    Vec4 p = raw[i];
    // Unit normals make the plane value a true distance, which Holds compares with a radius.
    float len = Vec3(p.x, p.y, p.z).Magnitude();
    planes[i] = len > 0 ? Vec4(p.x / len, p.y / len, p.z / len, p.w / len) : p;
  }
}

ViewVolume ViewVolume::Of(const Camera& cam) {
  return {cam.projectionMatrix() * cam.worldToCameraMatrix(), cam.transform().position(),
          std::min(cam.farClipPlane, QualitySettings::current().drawDistance)};
}

bool ViewVolume::Holds(Vec3 c, float radius) const {
  for (const Vec4& p : planes)
    if (p.x * c.x + p.y * c.y + p.z * c.z + p.w < -radius) return false;
  // With reach 100, a sphere of radius 5 centred 104 away still counts, since 99 is within reach.
  return Vec3::Distance(c, eye) - radius <= reach;
}

bool DrawnSphere(MeshRenderer& r, Vec3& centre, float& radius) {
  MeshFilter* f = r.filter();
  Mesh* mesh = f ? f->sharedMesh().get() : nullptr;
  if (!mesh || mesh->vertexCount() == 0 || r.materials.empty()) return false;
  const Bounds& b = mesh->bounds();
  centre = r.transform().localToWorldMatrix().MultiplyPoint3x4(b.center);
  Vec3 s = r.transform().lossyScale();
  // The largest absolute scale keeps the sphere big enough: scale (1, -3, 2) multiplies by 3.
  radius = b.extents.Magnitude() * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
  return true;
}

}  // namespace dw
