#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Random.h"
#include "platform/render/CarBodyGenerator.h"
#include "platform/render/Mesh.h"

namespace dw {
namespace {

void ExpectSameNormals(const Mesh& a, const Mesh& b) {
  ASSERT_EQ(a.normals().size(), b.normals().size());
  for (size_t i = 0; i < a.normals().size(); ++i)
    ASSERT_LT(Vec3::Distance(a.normals()[i], b.normals()[i]), 1e-4f) << "vertex " << i;
}

// The vertices of a body in a box around `centre`, each moved a little.
std::vector<uint32_t> Shake(Mesh& m, Vec3 centre, float half, Random& rnd) {
  std::vector<uint32_t> moved;
  auto& v = m.editVertices();
  for (uint32_t i = 0; i < v.size(); ++i)
    if (std::fabs(v[i].x - centre.x) < half && std::fabs(v[i].y - centre.y) < half && std::fabs(v[i].z - centre.z) < half) {
      v[i] += rnd.InsideUnitSphere() * 0.05f;
      moved.push_back(i);
    }
  return moved;
}

// Normals marked stale are redone when read: after any run of dents, small patches or most of
// the body, they are what the full pass gives.
TEST(MeshNormals, StaleNormalsAreRedoneOnReadAsTheFullPassWouldMakeThem) {
  struct Case {
    const char* what;
    std::vector<float> patches;  // half sizes of the boxes shaken, one mark each, read at the end
  };
  const Case cases[] = {{"one patch", {0.4f}},
                        {"patches overlapping, read once", {0.4f, 0.5f, 0.3f}},
                        {"most of the body: every normal redone", {0.5f, 5.0f, 0.4f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto body = CarBodyGenerator::Body(CarBodySpec{});
    Mesh dented(*body), full(*body);
    Random rnd(11);
    for (float half : c.patches) {
      auto moved = Shake(dented, {0.5f, 0.7f, 1.0f}, half, rnd);
      ASSERT_FALSE(moved.empty());
      dented.MarkNormalsStale(moved);
    }
    full.SetVertices(dented.vertices());
    full.RecalculateNormals();
    ExpectSameNormals(dented, full);
  }
}

// A partial pass keeps its face normals between updates; positions and normals set anew must
// not leave the old faces' normals behind.
TEST(MeshNormals, NewPositionsAreNotMistakenForTheOldOnesFaces) {
  auto body = CarBodyGenerator::Body(CarBodySpec{});
  Mesh m(*body);
  Random rnd(3);
  m.RecalculateNormals(Shake(m, {0.5f, 0.7f, 1.0f}, 0.4f, rnd));  // face normals kept
  Mesh squashed(m);
  for (Vec3& v : squashed.editVertices()) v.y *= 0.5f;
  squashed.RecalculateNormals();
  m.SetVertices(squashed.vertices());
  m.SetNormals(squashed.normals());
  m.RecalculateNormals(Shake(m, {0.5f, 0.35f, 1.0f}, 0.3f, rnd));
  Mesh full(m);
  full.RecalculateNormals();
  ExpectSameNormals(m, full);
}

// Redoing only the normals around moved vertices must give what the full pass gives.
TEST(MeshNormals, APartialUpdateMatchesTheFullPass) {
  auto body = CarBodyGenerator::Body(CarBodySpec{});
  Mesh partial(*body), full(*body);
  partial.RecalculateNormals();
  Random rnd(5);
  for (int round = 0; round < 3; ++round) {
    std::vector<uint32_t> moved;
    auto& v = partial.editVertices();
    for (uint32_t i = 0; i < v.size(); ++i)
      if (v[i].z > 1.2f - round * 0.5f && v[i].y > 0.6f) {
        v[i] += rnd.InsideUnitSphere() * 0.05f;
        moved.push_back(i);
      }
    ASSERT_FALSE(moved.empty());
    partial.RecalculateNormals(moved);
    full.SetVertices(partial.vertices());
    full.RecalculateNormals();
    for (size_t i = 0; i < v.size(); ++i) {
      ASSERT_NEAR(partial.normals()[i].x, full.normals()[i].x, 1e-4f) << i;
      ASSERT_NEAR(partial.normals()[i].y, full.normals()[i].y, 1e-4f) << i;
      ASSERT_NEAR(partial.normals()[i].z, full.normals()[i].z, 1e-4f) << i;
    }
  }
  // New triangles drop what the partial pass knew of the old ones.
  Mesh quad;
  quad.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
  quad.SetTriangles({0, 2, 1});
  quad.RecalculateNormals();
  quad.SetTriangles({0, 2, 1, 1, 2, 3});
  quad.editVertices()[3] = {1, 1, 1};
  quad.RecalculateNormals({3});
  Mesh check(quad);
  check.RecalculateNormals();
  EXPECT_NEAR(quad.normals()[3].z, check.normals()[3].z, 1e-5f);
  EXPECT_NEAR(quad.normals()[3].y, check.normals()[3].y, 1e-5f);
}

}  // namespace
}  // namespace dw
