/*
 * Builds the cube, plane, quad, sphere, cylinder and ramp meshes from code. Create fills lists of
 * positions, texture coordinates and indices, mostly through AddGrid and AddTriangle, and Finish
 * turns them into a Mesh with normals and bounds. Shapes append to the same lists, so indices
 * count from the list's size when a part begins. Winding is settled in AddTriangle from an outward
 * direction, which lets callers name corners in either order.
 */
#include "platform/render/Primitives.h"

namespace dw {

// The three positions must already be in pos, since the winding is worked out from them.
void Primitives::AddTriangle(std::vector<uint32_t>& tris, const std::vector<Vec3>& pos, uint32_t a, uint32_t b,
                             uint32_t c, Vec3 outward) {
  Vec3 n = Vec3::Cross(pos[b] - pos[a], pos[c] - pos[a]);
  // The cross product points to the side from which a, b, c run clockwise. For a (0,0,0), b
  // (0,0,1), c (1,0,0) it is (0,1,0), so an upward face keeps its order and a downward one swaps b
  // and c.
  if (Vec3::Dot(n, outward) < 0) std::swap(b, c);
  tris.insert(tris.end(), {a, b, c});
}

// Appends (nu + 1) * (nv + 1) vertices of its own, so grids that meet at an edge share none and
// the edge stays hard. A 10 by 10 grid adds 121 vertices and 200 triangles. The normal serves only
// to choose the winding, so its length does not matter.
void Primitives::AddGrid(std::vector<Vec3>& pos, std::vector<Vec2>& uv, std::vector<uint32_t>& tris, Vec3 origin, Vec3 u,
                         Vec3 v, int nu, int nv, Vec3 normal) {
  nu = std::max(1, nu), nv = std::max(1, nv);
  const uint32_t base = static_cast<uint32_t>(pos.size());
  for (int j = 0; j <= nv; ++j)
    for (int i = 0; i <= nu; ++i) {
      float s = static_cast<float>(i) / nu, t = static_cast<float>(j) / nv;
      pos.push_back(origin + u * s + v * t);
      uv.push_back({s, t});
    }
  // Rows are nu + 1 vertices long: with nu = 10, at(1, 1) is base + 12.
  auto at = [&](int i, int j) { return base + static_cast<uint32_t>(j * (nu + 1) + i); };
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) {
      AddTriangle(tris, pos, at(i, j), at(i, j + 1), at(i + 1, j + 1), normal);
      AddTriangle(tris, pos, at(i, j), at(i + 1, j + 1), at(i + 1, j), normal);
    }
}

namespace {
std::shared_ptr<Mesh> Finish(const std::string& name, std::vector<Vec3> pos, std::vector<Vec2> uv, std::vector<uint32_t> tris,
                             std::vector<Vec3> normals = {}) {
  auto m = std::make_shared<Mesh>();
  m->name = name;
  m->SetVertices(std::move(pos));
  m->SetUV(std::move(uv));
  m->SetTriangles(std::move(tris));
  // Computed normals need the positions and triangles, so this follows those setters. Normals
  // passed in must match the vertex count.
  if (normals.empty())
    m->RecalculateNormals();
  else
    m->SetNormals(std::move(normals));
  m->RecalculateBounds();
  return m;
}

// Six separate grids: with n = 1 that makes 24 vertices and 12 triangles. Opposite faces use the
// same axes and differ only in the outward direction.
void Box(std::vector<Vec3>& p, std::vector<Vec2>& uv, std::vector<uint32_t>& t, Vec3 half, int n) {
  const Vec3 X{half.x * 2, 0, 0}, Y{0, half.y * 2, 0}, Z{0, 0, half.z * 2};
  Vec3 lo = -half;
  Primitives::AddGrid(p, uv, t, lo, Z, Y, n, n, Vec3::Left());
  Primitives::AddGrid(p, uv, t, lo + X, Z, Y, n, n, Vec3::Right());
  Primitives::AddGrid(p, uv, t, lo, X, Z, n, n, Vec3::Down());
  Primitives::AddGrid(p, uv, t, lo + Y, X, Z, n, n, Vec3::Up());
  Primitives::AddGrid(p, uv, t, lo, X, Y, n, n, Vec3::Back());
  Primitives::AddGrid(p, uv, t, lo + Z, X, Y, n, n, Vec3::Forward());
}
}  // namespace

// A seg of zero or less picks the shape's default; the quad ignores it.
std::shared_ptr<Mesh> Primitives::Create(PrimitiveType type, int seg) {
  std::vector<Vec3> p;
  std::vector<Vec2> uv;
  std::vector<uint32_t> t;
  switch (type) {
    case PrimitiveType::Cube:
      Box(p, uv, t, {0.5f, 0.5f, 0.5f}, seg > 0 ? seg : 1);
      return Finish("cube", p, uv, t);
    case PrimitiveType::Plane: {
      int n = seg > 0 ? seg : 10;
      AddGrid(p, uv, t, {-5, 0, -5}, {10, 0, 0}, {0, 0, 10}, n, n, Vec3::Up());
      return Finish("plane", p, uv, t);
    }
    case PrimitiveType::Quad:
      AddGrid(p, uv, t, {-0.5f, -0.5f, 0}, {1, 0, 0}, {0, 1, 0}, 1, 1, Vec3::Back());
      return Finish("quad", p, uv, t);
    case PrimitiveType::Sphere: {
      // At least two rings, because the pole tests below would drop both triangles of every cell
      // in a single ring. The default 24 gives 12 rings.
      int n = seg > 0 ? seg : 24, rings = std::max(2, n / 2);
      std::vector<Vec3> nrm;
      // Rings run from the bottom pole to the top. The last column repeats the first one's place
      // with u = 1 instead of 0, so the texture closes without running backwards across the seam.
      for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= n; ++s) {
          float th = Mathf::PI * r / rings, ph = 2 * Mathf::PI * s / n;
          Vec3 d{std::sin(th) * std::cos(ph), -std::cos(th), std::sin(th) * std::sin(ph)};
          p.push_back(d * 0.5f);
          nrm.push_back(d);
          uv.push_back({static_cast<float>(s) / n, static_cast<float>(r) / rings});
        }
      for (int r = 0; r < rings; ++r)
        for (int s = 0; s < n; ++s) {
          uint32_t a = r * (n + 1) + s, b = a + 1, c = a + n + 1, d = c + 1;
          Vec3 out = (p[a] + p[b] + p[c] + p[d]) * 0.25f;
          // At the bottom pole a and b coincide, and at the top c and d do, so the triangle using
          // both would have no area and is left out.
          if (r > 0) AddTriangle(t, p, a, b, d, out);
          if (r < rings - 1) AddTriangle(t, p, a, d, c, out);
        }
      return Finish("sphere", p, uv, t, nrm);
    }
    case PrimitiveType::Cylinder: {
      int n = seg > 0 ? seg : 24;
      std::vector<Vec3> nrm;
      // Side: its own ring of vertices per end, so the rim between side and cap stays hard.
      for (int e = 0; e < 2; ++e)
        for (int s = 0; s <= n; ++s) {
          float a = 2 * Mathf::PI * s / n;
          Vec3 d{std::cos(a), 0, std::sin(a)};
          p.push_back({d.x * 0.5f, e ? 1.0f : -1.0f, d.z * 0.5f});
          nrm.push_back(d);
          uv.push_back({static_cast<float>(s) / n, static_cast<float>(e)});
        }
      for (int s = 0; s < n; ++s) {
        // The side's vertices come first in the list, the bottom ring and then the top: with n =
        // 24 and s = 0 these are 0, 1, 25 and 26.
        uint32_t a = s, b = s + 1, c = s + n + 1, d = c + 1;
        Vec3 out = p[a] + p[b];
        out.y = 0;
        AddTriangle(t, p, a, b, d, out);
        AddTriangle(t, p, a, d, c, out);
      }
      for (int e = 0; e < 2; ++e) {
        float y = e ? 1.0f : -1.0f;
        Vec3 up{0, y, 0};
        uint32_t centre = static_cast<uint32_t>(p.size());
        p.push_back({0, y, 0});
        nrm.push_back(up);
        uv.push_back({0.5f, 0.5f});
        for (int s = 0; s <= n; ++s) {
          float a = 2 * Mathf::PI * s / n;
          p.push_back({std::cos(a) * 0.5f, y, std::sin(a) * 0.5f});
          nrm.push_back(up);
          uv.push_back({0.5f + std::cos(a) * 0.5f, 0.5f + std::sin(a) * 0.5f});
        }
        // A fan round the centre vertex. The ring's repeated last point lets s = n - 1 use centre
        // + 1 + n without wrapping.
        for (int s = 0; s < n; ++s) AddTriangle(t, p, centre, centre + 1 + s, centre + 2 + s, up);
      }
      return Finish("cylinder", p, uv, t, nrm);
    }
    case PrimitiveType::Ramp: {
      // A wedge: flat bottom, vertical back at +z, slope from the front-bottom edge to the top
      // of the back. Each face has its own vertices so its edges stay sharp.
      const Vec3 a{-0.5f, -0.5f, -0.5f}, b{0.5f, -0.5f, -0.5f}, c{0.5f, -0.5f, 0.5f}, d{-0.5f, -0.5f, 0.5f};
      const Vec3 e{-0.5f, 0.5f, 0.5f}, f{0.5f, 0.5f, 0.5f};
      int n = seg > 0 ? seg : 1;
      AddGrid(p, uv, t, a, b - a, d - a, n, n, Vec3::Down());
      AddGrid(p, uv, t, d, c - d, e - d, n, n, Vec3::Forward());
      // The slope rises towards +z, so its outward side faces up and back.
      AddGrid(p, uv, t, a, b - a, e - a, n, n, Vec3(0, 1, -1));
      for (Vec3 side : {Vec3::Left(), Vec3::Right()}) {
        float x = side.x * 0.5f;
        uint32_t i = static_cast<uint32_t>(p.size());
        p.insert(p.end(), {{x, -0.5f, -0.5f}, {x, -0.5f, 0.5f}, {x, 0.5f, 0.5f}});
        uv.insert(uv.end(), {{0, 0}, {1, 0}, {1, 1}});
        // Each side is one triangle whatever n is; the same corner order serves both, as
        // AddTriangle turns one of them round.
        AddTriangle(t, p, i, i + 1, i + 2, side);
      }
      return Finish("ramp", p, uv, t);
    }
  }
  return nullptr;
}

std::shared_ptr<Mesh> Primitives::Create(const std::string& name, int segments) {
  static const std::pair<const char*, PrimitiveType> names[] = {
      {"cube", PrimitiveType::Cube},         {"plane", PrimitiveType::Plane},   {"quad", PrimitiveType::Quad},
      {"sphere", PrimitiveType::Sphere},     {"cylinder", PrimitiveType::Cylinder}, {"ramp", PrimitiveType::Ramp}};
  // Names must match exactly, including case; an unknown one gives null.
  for (auto& [n, t] : names)
    if (name == n) return Create(t, segments);
  return nullptr;
}

}  // namespace dw
