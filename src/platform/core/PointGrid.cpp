#include "platform/core/PointGrid.h"

#include <algorithm>
#include <cmath>

namespace dw {

PointGrid::PointGrid(const std::vector<Vec3>& points, float cell) : cell_(std::max(cell, 1e-3f)) {
  if (points.empty()) return;
  Vec3 lo = points[0], hi = points[0];
  for (const Vec3& p : points) lo = Vec3::Min(lo, p), hi = Vec3::Max(hi, p);
  origin_ = lo;
  // A body of a few metres in cells of a few decimetres; the cap only guards against a stray
  // far-off point making the grid huge (such a grid is coarser, not wrong).
  constexpr float kMaxCellsPerAxis = 256;
  for (int a = 0; a < 3; ++a) cell_ = std::max(cell_, (hi[a] - lo[a]) / kMaxCellsPerAxis);
  for (int a = 0; a < 3; ++a) size_[a] = static_cast<int>(std::floor((hi[a] - lo[a]) / cell_)) + 1;
  const size_t cells = static_cast<size_t>(size_[0]) * size_[1] * size_[2];
  std::vector<uint32_t> cellOf(points.size());
  start_.assign(cells + 1, 0);
  for (size_t i = 0; i < points.size(); ++i) {
    size_t c = 0;
    for (int a = 2; a >= 0; --a)
      c = c * static_cast<size_t>(size_[a]) + static_cast<size_t>(Clamp(static_cast<int>((points[i][a] - lo[a]) / cell_), a));
    cellOf[i] = static_cast<uint32_t>(c);
    ++start_[c + 1];
  }
  for (size_t c = 0; c < cells; ++c) start_[c + 1] += start_[c];
  index_.resize(points.size());
  points_.resize(points.size());
  std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
  for (size_t i = 0; i < points.size(); ++i) {
    const uint32_t at = fill[cellOf[i]]++;
    index_[at] = static_cast<uint32_t>(i);
    points_[at] = points[i];
  }
}

}  // namespace dw
