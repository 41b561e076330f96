#pragma once
// A grid over a static triangle mesh's triangles, for short rays (a wheel's): the triangles a
// ray can meet come from the few cells round it instead of from a walk down Bullet's tree of
// the whole mesh, which costs a wheel ray on a large floor most of its time.
//
// The answer is Bullet's own, bit for bit: every triangle the ray can touch is handed to
// Bullet's triangle ray test (btTriangleRaycastCallback) in the order Bullet's tree walk would
// hand it over (its place among the tree's leaves), so the nearest hit, and which of two
// triangles meeting at an edge wins a tie, are what Bullet's walk finds. A triangle's cells
// cover its box grown by a margin wider than that test's edge tolerance.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <vector>

namespace dw::physics_detail {

class TriangleRayIndex {
 public:
  // xyz: three floats a vertex; indices: three a triangle, as the mesh's Bullet view has them.
  // bvh: the tree Bullet built over them, whose leaf order the index keeps.
  TriangleRayIndex(const std::vector<float>& xyz, const std::vector<int>& indices, btQuantizedBvh& bvh);

  // False when the index cannot answer (it was not built, or the ray spans too many cells):
  // then ask Bullet. Otherwise every triangle the ray from `from` to `to` (in the mesh's
  // frame) can meet has gone through `test`.
  bool Cast(const btVector3& from, const btVector3& to, btTriangleRaycastCallback& test) const;

  bool built() const { return !cellStart_.empty(); }

 private:
  bool CellRange(const btVector3& lo, const btVector3& hi, int first[3], int last[3]) const;

  const std::vector<float>& xyz_;
  const std::vector<int>& indices_;
  const btQuantizedBvh* bvh_ = nullptr;
  std::vector<int> triangleOfRank_;  // the triangles in the order Bullet's walk meets them
  std::vector<int> nodeOfRank_;      // and their leaves in its tree
  struct Box {
    float lo[3], hi[3];
  };
  std::vector<Box> boxes_;  // their grown boxes
  btVector3 origin_;                 // the grid's low corner
  float inverseCell_ = 1;
  int cells_[3] = {1, 1, 1};
  std::vector<uint32_t> cellStart_;  // cell c holds ranks [cellStart_[c], cellStart_[c + 1]) of entries_
  std::vector<uint32_t> entries_;    // ranks, rising within a cell
};

}  // namespace dw::physics_detail
