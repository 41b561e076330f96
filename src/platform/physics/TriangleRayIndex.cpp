#include "platform/physics/TriangleRayIndex.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace dw::physics_detail {

namespace {
constexpr size_t kMaxCellsPerRay = 64;      // more: a long ray, which Bullet's walk serves as well
constexpr size_t kMaxCandidates = 512;      // triangles gathered for one ray
constexpr size_t kEntriesPerTriangle = 32;  // on average, at most: else the mesh is left to Bullet
}  // namespace

TriangleRayIndex::TriangleRayIndex(const std::vector<float>& xyz, const std::vector<int>& indices, btQuantizedBvh& bvh)
    : xyz_(xyz), indices_(indices) {
  const size_t triangles = indices.size() / 3;
  if (triangles == 0 || !bvh.isQuantized()) return;
  // The leaves in the order the walk meets them: the tree is stored depth first, and the root's
  // escape index is the count of its nodes.
  const QuantizedNodeArray& nodes = bvh.getQuantizedNodeArray();
  if (nodes.size() == 0) return;
  const int used = nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex();
  if (used <= 0 || used > nodes.size()) return;
  std::vector<bool> seen(triangles, false);
  for (int i = 0; i < used; ++i) {
    const btQuantizedBvhNode& n = nodes[i];
    if (!n.isLeafNode()) continue;
    const int t = n.getTriangleIndex();
    if (n.getPartId() != 0 || t < 0 || static_cast<size_t>(t) >= triangles) return;  // not the mesh we were given
    if (seen[static_cast<size_t>(t)]) continue;  // a triangle is tested once, where the walk first meets it
    seen[static_cast<size_t>(t)] = true;
    triangleOfRank_.push_back(t);
    nodeOfRank_.push_back(i);
  }
  bvh_ = &bvh;

  // Each triangle's box, grown by a margin well beyond the triangle test's edge tolerance (a
  // ten-thousandth of the triangle's size) and the rounding of the ray's crossing.
  float maxAbs = 0;
  for (float c : xyz) maxAbs = std::max(maxAbs, std::fabs(c));
  const float slack = 1e-4f * (1 + maxAbs);
  std::vector<btVector3> lo(triangleOfRank_.size()), hi(triangleOfRank_.size());
  const btVector3 far(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
  btVector3 all0 = far, all1 = -far;
  float sizes = 0;
  for (size_t r = 0; r < triangleOfRank_.size(); ++r) {
    const int* v = &indices[3 * static_cast<size_t>(triangleOfRank_[r])];
    btVector3 a = far, b = -far;
    for (int k = 0; k < 3; ++k) {
      const size_t at = 3 * static_cast<size_t>(v[k]);
      if (v[k] < 0 || at + 2 >= xyz.size()) return;
      const btVector3 p(xyz[at], xyz[at + 1], xyz[at + 2]);
      a.setMin(p);
      b.setMax(p);
    }
    const float extent = (b - a).m_floats[(b - a).maxAxis()];
    const btVector3 grow(slack + 0.01f * extent, slack + 0.01f * extent, slack + 0.01f * extent);
    lo[r] = a - grow;
    hi[r] = b + grow;
    boxes_.push_back({{lo[r].x(), lo[r].y(), lo[r].z()}, {hi[r].x(), hi[r].y(), hi[r].z()}});
    all0.setMin(lo[r]);
    all1.setMax(hi[r]);
    sizes += extent;
  }
  if (!std::isfinite(all0.x()) || !std::isfinite(all1.x())) return;

  // Cells about as large as a triangle, made larger until there are few per triangle.
  const btVector3 span = all1 - all0;
  float cell = std::max({sizes / static_cast<float>(triangleOfRank_.size()), span.m_floats[span.maxAxis()] * 1e-3f, 1e-4f});
  const double cap = 4.0 * static_cast<double>(triangleOfRank_.size()) + 64;
  for (;;) {
    double total = 1;
    for (int k = 0; k < 3; ++k) {
      cells_[k] = static_cast<int>(std::min(span[k] / cell, 1e6f)) + 1;
      total *= cells_[k];
    }
    if (total <= cap) break;
    cell *= 1.5f;
  }
  origin_ = all0;
  inverseCell_ = 1 / cell;

  // Two passes: count each cell's triangles, then fill them in rank order.
  const size_t cellCount = static_cast<size_t>(cells_[0]) * cells_[1] * cells_[2];
  std::vector<uint32_t> start(cellCount + 1, 0);
  auto eachCell = [&](size_t r, auto&& visit) {
    int first[3], last[3];
    CellRange(lo[r], hi[r], first, last);
    for (int z = first[2]; z <= last[2]; ++z)
      for (int y = first[1]; y <= last[1]; ++y)
        for (int x = first[0]; x <= last[0]; ++x)
          visit((static_cast<size_t>(z) * cells_[1] + y) * cells_[0] + x);
  };
  for (size_t r = 0; r < triangleOfRank_.size(); ++r) eachCell(r, [&](size_t c) { ++start[c + 1]; });
  for (size_t c = 0; c < cellCount; ++c) start[c + 1] += start[c];
  const size_t entries = start[cellCount];
  if (entries > kEntriesPerTriangle * triangleOfRank_.size()) return;
  entries_.resize(entries);
  std::vector<uint32_t> fill(start.begin(), start.end() - 1);
  for (size_t r = 0; r < triangleOfRank_.size(); ++r)
    eachCell(r, [&](size_t c) { entries_[fill[c]++] = static_cast<uint32_t>(r); });
  cellStart_ = std::move(start);
}

// False when the box misses the grid.
bool TriangleRayIndex::CellRange(const btVector3& lo, const btVector3& hi, int first[3], int last[3]) const {
  for (int k = 0; k < 3; ++k) {
    const float a = (lo[k] - origin_[k]) * inverseCell_, b = (hi[k] - origin_[k]) * inverseCell_;
    if (b < 0 || a >= static_cast<float>(cells_[k])) return false;
    first[k] = std::clamp(static_cast<int>(std::floor(a)), 0, cells_[k] - 1);
    last[k] = std::clamp(static_cast<int>(std::floor(b)), 0, cells_[k] - 1);
  }
  return true;
}

bool TriangleRayIndex::Cast(const btVector3& from, const btVector3& to, btTriangleRaycastCallback& test) const {
  if (!built()) return false;
  btVector3 lo = from, hi = from;
  lo.setMin(to);
  hi.setMax(to);
  int first[3], last[3];
  if (!CellRange(lo, hi, first, last)) return true;  // outside every triangle's box
  size_t cells = 1;
  for (int k = 0; k < 3; ++k) cells *= static_cast<size_t>(last[k] - first[k] + 1);
  if (cells > kMaxCellsPerRay) return false;
  std::array<uint32_t, kMaxCandidates> ranks;
  size_t count = 0;
  for (int z = first[2]; z <= last[2]; ++z)
    for (int y = first[1]; y <= last[1]; ++y)
      for (int x = first[0]; x <= last[0]; ++x) {
        const size_t c = (static_cast<size_t>(z) * cells_[1] + y) * cells_[0] + x;
        const uint32_t a = cellStart_[c], b = cellStart_[c + 1];
        if (count + (b - a) > kMaxCandidates) return false;
        for (uint32_t e = a; e < b; ++e) ranks[count++] = entries_[e];
      }
  // One cell's ranks already rise; several cells' are merged and their duplicates dropped.
  if (cells > 1) {
    std::sort(ranks.begin(), ranks.begin() + static_cast<std::ptrdiff_t>(count));
    count = static_cast<size_t>(std::unique(ranks.begin(), ranks.begin() + static_cast<std::ptrdiff_t>(count)) - ranks.begin());
  }
  // The walk's own tests of a leaf: its quantized box against the ray's, then the ray against
  // the box itself.
  unsigned short qlo[3], qhi[3];
  bvh_->quantizeWithClamp(qlo, lo, 0);
  bvh_->quantizeWithClamp(qhi, hi, 1);
  btVector3 direction = to - from;
  direction.normalize();
  const float lambda = direction.dot(to - from);
  btVector3 inverse;
  unsigned int sign[3];
  for (int k = 0; k < 3; ++k) {
    inverse[k] = direction[k] == 0 ? BT_LARGE_FLOAT : 1 / direction[k];
    sign[k] = inverse[k] < 0;
  }
  const QuantizedNodeArray& nodes = const_cast<btQuantizedBvh*>(bvh_)->getQuantizedNodeArray();
  const float a[3] = {lo.x(), lo.y(), lo.z()}, b[3] = {hi.x(), hi.y(), hi.z()};
  for (size_t i = 0; i < count; ++i) {
    // A triangle whose grown box misses the ray's cannot be met by it.
    const Box& box = boxes_[ranks[i]];
    if (box.lo[0] > b[0] || box.hi[0] < a[0] || box.lo[1] > b[1] || box.hi[1] < a[1] || box.lo[2] > b[2] ||
        box.hi[2] < a[2])
      continue;
    const btQuantizedBvhNode& leaf = nodes[nodeOfRank_[ranks[i]]];
    if (!testQuantizedAabbAgainstQuantizedAabb(qlo, qhi, leaf.m_quantizedAabbMin, leaf.m_quantizedAabbMax)) continue;
    const btVector3 bounds[2] = {bvh_->unQuantize(leaf.m_quantizedAabbMin), bvh_->unQuantize(leaf.m_quantizedAabbMax)};
    btScalar enter = 1;
    if (!btRayAabb2(from, inverse, sign, bounds, enter, 0, lambda)) continue;
    const int t = triangleOfRank_[ranks[i]];
    const int* v = &indices_[3 * static_cast<size_t>(t)];
    btVector3 triangle[3];
    for (int k = 0; k < 3; ++k) {
      const float* p = &xyz_[3 * static_cast<size_t>(v[k])];
      triangle[k] = btVector3(p[0], p[1], p[2]);
    }
    test.processTriangle(triangle, 0, t);
  }
  return true;
}

}  // namespace dw::physics_detail
