#pragma once
// Hulls whose faces and edges (Bullet's polyhedral features) are made only when first needed.
// Against the ground, a wall or a box, clipping a whole contact patch lets a body settle flat
// instead of rocking on a corner. Between two hulls on moving bodies the clipped patch costs a
// penetration solve for every touching pair every step (most of a crowded derby's step once the
// cars collide as hulls), while Bullet's plain convex test, one point a step gathered in the
// pair's contact manifold, serves bodies that ram and part. A hull is rebuilt on every dent,
// so faces nobody asks for are never made. Included by the physics .cpp files only.
#include <memory>

#include "platform/physics/PhysicsInternal.h"

namespace dw::physics_detail {

class FacedHull final : public btConvexHullShape {
 public:
  FacedHull();
  // A copy of the hull with its faces and edges, made the first time it is asked for.
  const btConvexHullShape& WithFaces() const;

 private:
  mutable std::unique_ptr<btConvexHullShape> faced_;
};

// Bullet's convex pair test for a hull against a box, a triangle or another hull, on the faced
// copy, except between two hulls on moving bodies that take contacts. Register it for those
// pairs of shape types.
class FacedHullPairs final : public btCollisionAlgorithmCreateFunc {
 public:
  explicit FacedHullPairs(btCollisionAlgorithmCreateFunc& convexPairs) : convexPairs_(convexPairs) {}
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
                                                 const btCollisionObjectWrapper* b) override;

 private:
  btCollisionAlgorithmCreateFunc& convexPairs_;
};

}  // namespace dw::physics_detail
