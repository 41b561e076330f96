#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/core/PointGrid.h"
#include "platform/core/Random.h"

namespace dw {
namespace {

std::vector<uint32_t> Brute(const std::vector<Vec3>& pts, Vec3 p, float r) {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < pts.size(); ++i)
    if ((pts[i] - p).SqrMagnitude() <= r * r) out.push_back(i);
  return out;
}

// A query visits exactly the points within its radius, each once, whatever the cell size and
// wherever the ball lies: inside, across the edge, beyond the points, or of no size.
TEST(PointGrid, AQueryVisitsExactlyThePointsWithinItsRadius) {
  Random rnd(9);
  std::vector<Vec3> pts;
  for (int i = 0; i < 3000; ++i) pts.push_back({rnd.Range(-1.0f, 1.0f), rnd.Range(-0.7f, 0.7f), rnd.Range(-2.0f, 2.0f)});
  pts.push_back(pts[17]);  // two points in one place
  struct Case {
    Vec3 p;
    float r;
  };
  const Case cases[] = {{{0, 0, 0}, 0.5f},  {{0.9f, 0.6f, 1.9f}, 0.8f}, {{-1.5f, 0, 0}, 0.6f},
                        {{5, 5, 5}, 1.0f},  {pts[17], 0.0f},           {{0, 0, 0}, 10.0f},
                        {{0.3f, -0.2f, -1.0f}, 0.05f}};
  for (float cell : {0.05f, 0.25f, 3.0f}) {
    PointGrid grid(pts, cell);
    for (const Case& c : cases) {
      std::vector<uint32_t> got;
      grid.ForEachNear(c.p, c.r, [&](uint32_t i) { got.push_back(i); });
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, Brute(pts, c.p, c.r)) << "cell " << cell << ", ball at " << c.p.x << "," << c.p.y << "," << c.p.z
                                           << " radius " << c.r;
    }
  }
  PointGrid none({}, 0.1f);
  int visits = 0;
  none.ForEachNear({0, 0, 0}, 1, [&](uint32_t) { ++visits; });
  EXPECT_EQ(visits, 0);
}

}  // namespace
}  // namespace dw
