#include <gtest/gtest.h>

#include "platform/core/Random.h"
#include "platform/render/CarBodyGenerator.h"
#include "platform/render/Mesh.h"

namespace dw {
namespace {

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
