#include <gtest/gtest.h>

#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/physics/FacedShapes.h"

namespace dw::physics_detail {
namespace {

// The points of a box's surface on a grid of about `cell`, as the car shells' collision copies are.
std::vector<btVector3> GridBox(btVector3 half, float cell) {
  std::vector<btVector3> out;
  const int n[3] = {std::max(2, static_cast<int>(std::ceil(2 * half.x() / cell))),
                    std::max(2, static_cast<int>(std::ceil(2 * half.y() / cell))),
                    std::max(2, static_cast<int>(std::ceil(2 * half.z() / cell)))};
  for (int i = 0; i <= n[0]; ++i)
    for (int j = 0; j <= n[1]; ++j)
      for (int k = 0; k <= n[2]; ++k)
        if (i == 0 || j == 0 || k == 0 || i == n[0] || j == n[1] || k == n[2])
          out.emplace_back(half.x() * (2.0f * i / n[0] - 1), half.y() * (2.0f * j / n[1] - 1), half.z() * (2.0f * k / n[2] - 1));
  return out;
}

// A dent: the points within `radius` of `at` pushed along `push`, falling off with distance,
// with a little noise of their own.
void Dent(std::vector<btVector3>& points, btVector3 at, btVector3 push, float radius, uint32_t seed) {
  for (btVector3& p : points) {
    seed = seed * 1664525u + 1013904223u;
    const float d = (p - at).length();
    if (d >= radius) continue;
    const float noise = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    p += push * (1 - d / radius) + btVector3(noise, -noise, noise * 0.5f) * 0.02f;
  }
}

std::unique_ptr<FacedHull> HullOf(const std::vector<btVector3>& points) {
  auto hull = std::make_unique<FacedHull>();
  for (const btVector3& p : points) hull->addPoint(p, false);
  hull->recalcLocalAabb();
  hull->optimizeConvexHull();
  hull->setMargin(0.01f);
  return hull;
}

// A hull's faces, made when it first meets something still, are the faces Bullet's own
// initializePolyhedralFeatures makes of the same points, in the same order: the same polygons
// on the same planes, the same edges and centre. Only the box kept inside for separating-axis
// tests is smaller.
TEST(FacedHull, ItsFacesAreTheOnesBulletMakes) {
  struct Case {
    const char* name;
    std::vector<btVector3> points;
  };
  std::vector<Case> cases;
  cases.push_back({"a box", GridBox({0.5f, 0.5f, 0.5f}, 2)});
  cases.push_back({"a car shell", GridBox({0.925f, 0.3f, 2.05f}, 0.8f)});
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    Case dented{"a dented car shell", GridBox({0.925f, 0.3f, 2.05f}, 0.8f)};
    const float s = static_cast<float>(seed);
    Dent(dented.points, {0.9f, 0.05f * s, 2.0f - 0.35f * s}, {-0.15f, -0.05f, 0.1f}, 1.0f, seed);
    Dent(dented.points, {-0.9f, 0.3f, -1.5f + 0.1f * s}, {0.12f, -0.1f, 0.05f}, 1.0f, seed * 7);
    cases.push_back(dented);
  }
  int merges = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto hull = HullOf(c.points);
    const btConvexPolyhedron* ours = hull->WithFaces().getConvexPolyhedron();
    ASSERT_NE(ours, nullptr);
    btConvexHullShape bullets(hull->getUnscaledPoints()->m_floats, hull->getNumPoints(), sizeof(btVector3));
    bullets.initializePolyhedralFeatures();
    const btConvexPolyhedron& theirs = *bullets.getConvexPolyhedron();
    ASSERT_EQ(ours->m_vertices.size(), theirs.m_vertices.size());
    for (int i = 0; i < ours->m_vertices.size(); ++i) EXPECT_EQ(ours->m_vertices[i], theirs.m_vertices[i]);
    ASSERT_EQ(ours->m_faces.size(), theirs.m_faces.size());
    for (int f = 0; f < ours->m_faces.size(); ++f) {
      const btFace &a = ours->m_faces[f], &b = theirs.m_faces[f];
      ASSERT_EQ(a.m_indices.size(), b.m_indices.size()) << "face " << f;
      for (int k = 0; k < a.m_indices.size(); ++k) EXPECT_EQ(a.m_indices[k], b.m_indices[k]) << "face " << f;
      for (int k = 0; k < 4; ++k) EXPECT_EQ(a.m_plane[k], b.m_plane[k]) << "face " << f;
      merges += a.m_indices.size() > 3 ? 1 : 0;
    }
    ASSERT_EQ(ours->m_uniqueEdges.size(), theirs.m_uniqueEdges.size());
    for (int i = 0; i < ours->m_uniqueEdges.size(); ++i) EXPECT_EQ(ours->m_uniqueEdges[i], theirs.m_uniqueEdges[i]);
    EXPECT_LT((ours->m_localCenter - theirs.m_localCenter).length(), 1e-5f);
    EXPECT_NEAR(ours->m_radius, theirs.m_radius, 1e-5f);
    for (int i = 0; i < 3; ++i) EXPECT_LE(ours->m_extents[i], theirs.m_extents[i] + 1e-6f) << "inside Bullet's box";
    EXPECT_EQ(&hull->WithFaces(), &hull->WithFaces()) << "made once";
  }
  EXPECT_GT(merges, 12) << "the cases have faces of more than three corners";
}

}  // namespace
}  // namespace dw::physics_detail
