#pragma once
// Built-in meshes, sized like the usual engine primitives: a 1 m cube, a 10 m plane facing up,
// a 1 m quad facing -z (seen by a camera looking down +z), a sphere of 0.5 m radius, a cylinder
// 2 m tall and 0.5 m in radius along y, and a 1 m ramp rising towards +z. All are centred on
// the origin; segment counts set how finely they are divided.
#include <memory>
#include <string>

#include "platform/core/Math.h"
#include "platform/render/Mesh.h"

namespace dw {

enum class PrimitiveType { Cube, Plane, Quad, Sphere, Cylinder, Ramp };

class Primitives {
 public:
  // Data may ask for at most this many segments: a cube of 256 is 400,000 vertices, a sphere
  // 33,000; 20,000 would be billions.
  static constexpr int kMaxSegments = 256;
  static std::shared_ptr<Mesh> Create(PrimitiveType type, int segments = 0);  // 0: the type's default
  // By name ("cube", "plane", ...); null for an unknown name.
  static std::shared_ptr<Mesh> Create(const std::string& name, int segments = 0);

  // A grid of nu × nv cells from `origin` along `u` and `v`, facing `normal` (triangles wound
  // to face it), appended to `mesh` data. Generators build every flat panel with it.
  static void AddGrid(std::vector<Vec3>& pos, std::vector<Vec2>& uv, std::vector<uint32_t>& tris, Vec3 origin, Vec3 u,
                      Vec3 v, int nu, int nv, Vec3 normal);
  // Appends triangle (a, b, c), reordered so its front faces `outward`.
  static void AddTriangle(std::vector<uint32_t>& tris, const std::vector<Vec3>& pos, uint32_t a, uint32_t b, uint32_t c,
                          Vec3 outward);
};

}  // namespace dw
