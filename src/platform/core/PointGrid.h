#pragma once
// A fixed set of points bucketed into a uniform grid of cubes, for "which points lie near
// here" without a pass over all of them. Built once; the points are kept in cell order beside
// their indices (and in index order inside a cell), so a query reads them front to back.
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace dw {

class PointGrid {
 public:
  PointGrid() = default;
  // Cells of `cell` metres (at least a millimetre), over the points' bounding box.
  PointGrid(const std::vector<Vec3>& points, float cell);

  bool empty() const { return index_.empty(); }
  float cell() const { return cell_; }

  // Calls f(index) once for every point within `radius` of p (on or inside the sphere).
  template <class F>
  void ForEachNear(Vec3 p, float radius, F&& f) const {
    if (index_.empty()) return;
    int lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
      lo[a] = Clamp(static_cast<int>(std::floor((p[a] - radius - origin_[a]) / cell_)), a);
      hi[a] = Clamp(static_cast<int>(std::floor((p[a] + radius - origin_[a]) / cell_)), a);
      if ((p[a] + radius - origin_[a]) < 0 || (p[a] - radius - origin_[a]) >= cell_ * static_cast<float>(size_[a])) return;
    }
    const float r2 = radius * radius;
    for (int z = lo[2]; z <= hi[2]; ++z)
      for (int y = lo[1]; y <= hi[1]; ++y) {
        // The nearest point of each cell's box to p, by axis: cells that only touch the ball's
        // bounding cube are passed over.
        const float dz = Gap(p.z, z, 2), dy = Gap(p.y, y, 1), dyz = dy * dy + dz * dz;
        if (dyz > r2) continue;
        for (int x = lo[0]; x <= hi[0]; ++x) {
          const float dx = Gap(p.x, x, 0);
          if (dx * dx + dyz > r2) continue;
          const size_t c = (static_cast<size_t>(z) * size_[1] + y) * size_[0] + x;
          for (uint32_t i = start_[c]; i < start_[c + 1]; ++i) {
            const Vec3& q = points_[i];
            const float ex = q.x - p.x, ey = q.y - p.y, ez = q.z - p.z;
            if (ex * ex + ey * ey + ez * ez <= r2) f(index_[i]);
          }
        }
      }
  }

 private:
  int Clamp(int v, int axis) const { return v < 0 ? 0 : (v >= size_[axis] ? size_[axis] - 1 : v); }
  // Distance along one axis from v to cell k's extent (0 inside it).
  float Gap(float v, int k, int axis) const {
    const float a = origin_[axis] + cell_ * static_cast<float>(k), b = a + cell_;
    return v < a ? a - v : (v > b ? v - b : 0.0f);
  }

  Vec3 origin_;
  float cell_ = 1;
  int size_[3] = {0, 0, 0};
  std::vector<uint32_t> start_;  // cell c's points: index_[start_[c] .. start_[c + 1])
  std::vector<uint32_t> index_;
  std::vector<Vec3> points_;  // points_[i] is the point index_[i]
};

}  // namespace dw
