#include "platform/render/CarBodyGenerator.h"

#include "platform/core/World.h"
#include "platform/data/FieldCodecs.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/Assets.h"

#include <map>
#include <tuple>

namespace dw {

namespace {
int Cells(float extent, float cell) { return std::max(2, static_cast<int>(std::ceil(extent / std::max(0.02f, cell)))); }

// A box of half-size `half` divided into cells, then rounded: each vertex is pulled onto the
// surface of the inner box grown by `radius` (the point of the inner box nearest to it plus
// `radius` along the way out). Flat panels stay flat; edges and corners become quarter-round.
void RoundedBox(std::vector<Vec3>& p, std::vector<Vec2>& uv, std::vector<uint32_t>& t, Vec3 half, float radius, float cell) {
  const Vec3 X{half.x * 2, 0, 0}, Y{0, half.y * 2, 0}, Z{0, 0, half.z * 2};
  const Vec3 lo = -half;
  const int nx = Cells(X.x, cell), ny = Cells(Y.y, cell), nz = Cells(Z.z, cell);
  const size_t first = p.size();
  Primitives::AddGrid(p, uv, t, lo, Z, Y, nz, ny, Vec3::Left());
  Primitives::AddGrid(p, uv, t, lo + X, Z, Y, nz, ny, Vec3::Right());
  Primitives::AddGrid(p, uv, t, lo, X, Z, nx, nz, Vec3::Down());
  Primitives::AddGrid(p, uv, t, lo + Y, X, Z, nx, nz, Vec3::Up());
  Primitives::AddGrid(p, uv, t, lo, X, Y, nx, ny, Vec3::Back());
  Primitives::AddGrid(p, uv, t, lo + Z, X, Y, nx, ny, Vec3::Forward());
  radius = std::min({radius, half.x, half.y, half.z});
  const Vec3 inner = half - Vec3(radius, radius, radius);
  for (size_t i = first; i < p.size(); ++i) {
    Vec3 v = p[i];
    Vec3 c{Mathf::Clamp(v.x, -inner.x, inner.x), Mathf::Clamp(v.y, -inner.y, inner.y), Mathf::Clamp(v.z, -inner.z, inner.z)};
    Vec3 d = v - c;
    if (d.SqrMagnitude() > 1e-12f) p[i] = c + d.Normalized() * radius;
  }
}

// The grids above repeat the vertices along each box edge; weld them so normals smooth across
// panel seams and a dent pulls both panels together.
void Weld(std::vector<Vec3>& p, std::vector<Vec2>& uv, std::vector<uint32_t>& t) {
  std::vector<uint32_t> remap(p.size());
  std::vector<Vec3> np;
  std::vector<Vec2> nuv;
  struct Key {
    long x, y, z;
    bool operator<(const Key& o) const { return std::tie(x, y, z) < std::tie(o.x, o.y, o.z); }
  };
  std::map<Key, uint32_t> seen;
  for (size_t i = 0; i < p.size(); ++i) {
    Key k{std::lround(p[i].x * 1e4f), std::lround(p[i].y * 1e4f), std::lround(p[i].z * 1e4f)};
    auto [it, fresh] = seen.try_emplace(k, static_cast<uint32_t>(np.size()));
    if (fresh) {
      np.push_back(p[i]);
      nuv.push_back(uv[i]);
    }
    remap[i] = it->second;
  }
  std::vector<uint32_t> nt;
  nt.reserve(t.size());
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    uint32_t a = remap[t[i]], b = remap[t[i + 1]], c = remap[t[i + 2]];
    if (a != b && b != c && a != c) nt.insert(nt.end(), {a, b, c});
  }
  p = std::move(np), uv = std::move(nuv), t = std::move(nt);
}

std::shared_ptr<Mesh> Make(const std::string& name, std::vector<Vec3> p, std::vector<Vec2> uv, std::vector<uint32_t> t) {
  auto m = std::make_shared<Mesh>();
  m->name = name;
  m->SetVertices(std::move(p));
  m->SetUV(std::move(uv));
  m->SetTriangles(std::move(t));
  m->RecalculateNormals();
  m->RecalculateBounds();
  return m;
}
}  // namespace

std::array<Vec3, 4> CarBodyGenerator::WheelPositions(const CarBodySpec& s) {
  float x = s.track * 0.5f, z = s.wheelBase * 0.5f, y = s.wheelRadius;
  return {Vec3{-x, y, z}, Vec3{x, y, z}, Vec3{-x, y, -z}, Vec3{x, y, -z}};
}

std::shared_ptr<Mesh> CarBodyGenerator::Body(const CarBodySpec& s) {
  std::vector<Vec3> p;
  std::vector<Vec2> uv;
  std::vector<uint32_t> t;
  Vec3 half{s.width * 0.5f, s.bodyHeight * 0.5f, s.length * 0.5f};
  RoundedBox(p, uv, t, half, s.cornerRadius, s.cellSize);
  Weld(p, uv, t);
  const float centreY = s.groundClearance + half.y;
  // The shell is one convex piece: the wheels tuck into its lower half, which keeps every
  // cell the same size for denting (cut arches would leave slivers round their rims).
  for (Vec3& v : p) v.y += centreY;
  return Make("carBody", std::move(p), std::move(uv), std::move(t));
}

std::shared_ptr<Mesh> CarBodyGenerator::Cabin(const CarBodySpec& s) {
  std::vector<Vec3> p;
  std::vector<Vec2> uv;
  std::vector<uint32_t> t;
  Vec3 half{s.width * 0.46f, s.cabinHeight * 0.5f, s.cabinLength * 0.5f};
  RoundedBox(p, uv, t, half, s.cornerRadius * 0.6f, s.cellSize * 1.5f);
  Weld(p, uv, t);
  const float baseY = s.groundClearance + s.bodyHeight - 0.02f;
  for (Vec3& v : p) {
    // The roof is smaller than the base: the glass leans in on every side.
    float up = (v.y + half.y) / (2 * half.y);
    float k = 1.0f - s.cabinTaper * up;
    v.z = v.z * k + s.cabinOffset;
    v.x *= 1.0f - s.cabinTaper * 0.35f * up;
    v.y += baseY + half.y;
  }
  return Make("carCabin", std::move(p), std::move(uv), std::move(t));
}

std::shared_ptr<Mesh> CarBodyGenerator::Wheel(const CarBodySpec& s) {
  auto w = Primitives::Create(PrimitiveType::Cylinder, 20);
  // The cylinder stands on y, 2 m tall, 0.5 m radius: lay it on x and size it.
  std::vector<Vec3> p = w->vertices(), n = w->normals();
  const float r = s.wheelRadius / 0.5f, hw = s.wheelWidth * 0.5f;
  for (size_t i = 0; i < p.size(); ++i) {
    Vec3 v = p[i];
    p[i] = {v.y * hw, v.x * r, v.z * r};
    n[i] = Vec3(n[i].y, n[i].x, n[i].z);
  }
  // Swapping x and y mirrors the mesh; swap two indices per triangle to keep fronts outside.
  std::vector<uint32_t> tris = w->GetTriangles(0);
  for (size_t i = 0; i + 2 < tris.size(); i += 3) std::swap(tris[i + 1], tris[i + 2]);
  auto m = std::make_shared<Mesh>();
  m->name = "carWheel";
  m->SetVertices(std::move(p));
  m->SetNormals(std::move(n));
  m->SetUV(w->uv());
  m->SetTriangles(std::move(tris));
  m->RecalculateBounds();
  return m;
}

void GeneratedCarBody::Awake() {
  if (built_) return;
  built_ = true;
  World& w = world();
  // One set of meshes per size in this world, so a hundred cars share three meshes.
  auto& cache = w.service<Assets>();
  Json key = {{"generator", "carBody"}, {"length", sizes.length}, {"width", sizes.width}, {"bodyHeight", sizes.bodyHeight},
              {"groundClearance", sizes.groundClearance}, {"cornerRadius", sizes.cornerRadius},
              {"cabinLength", sizes.cabinLength}, {"cabinHeight", sizes.cabinHeight}, {"cabinOffset", sizes.cabinOffset},
              {"cabinTaper", sizes.cabinTaper}, {"wheelRadius", sizes.wheelRadius}, {"wheelWidth", sizes.wheelWidth},
              {"wheelBase", sizes.wheelBase}, {"track", sizes.track}, {"cellSize", sizes.cellSize}};
  auto part = [&](const char* name, const std::shared_ptr<Material>& mat, Vec3 pos) {
    key["part"] = name;
    GameObject& go = w.CreateObject(name, &transform());
    go.transform().SetLocalPosition(pos);
    go.SetLayer(gameObject().layer());
    go.AddComponent<MeshFilter>().SetSharedMesh(cache.GenerateMesh(key, "generated car", "/"));
    go.AddComponent<MeshRenderer>().materials = {mat};
    return &go;
  };
  part("body", paint, {});
  part("cabin", cabin ? cabin : paint, {});
  static const char* names[4] = {"wheelFL", "wheelFR", "wheelRL", "wheelRR"};
  auto pos = CarBodyGenerator::WheelPositions(sizes);
  for (int i = 0; i < 4; ++i) {
    key["part"] = "wheel";
    GameObject& go = w.CreateObject(names[i], &transform());
    go.transform().SetLocalPosition(pos[static_cast<size_t>(i)]);
    go.SetLayer(gameObject().layer());
    go.AddComponent<MeshFilter>().SetSharedMesh(cache.GenerateMesh(key, "generated car", "/"));
    go.AddComponent<MeshRenderer>().materials = {wheels ? wheels : paint};
  }
}

DW_COMPONENT(GeneratedCarBody)

}  // namespace dw
