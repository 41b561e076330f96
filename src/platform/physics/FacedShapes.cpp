#include "platform/physics/FacedShapes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>
#include <vector>

#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>
#include <LinearMath/btConvexHullComputer.h>

namespace dw::physics_detail {

FacedHull::FacedHull() { setUserPointer(this); }

namespace {

bool AlmostZero(const btVector3& v) {
  return std::fabs(v.x()) <= 1e-6f && std::fabs(v.y()) <= 1e-6f && std::fabs(v.z()) <= 1e-6f;
}

// A hull's faces and edges as Bullet's initializePolyhedralFeatures makes them, step for step
// (the hull computer's polygons, each plane through its first two edges; the unique edge
// directions; the area-weighted centre), but for the box it fits inside the hull for
// separating-axis tests, which the convex test here never runs: Bullet grows that box over up
// to 2,048 containment tests against every face, most of the cost of a dented hull's faces.
// The box kept is the cube inside the hull's inscribed ball, where Bullet's growing starts.
void BuildFaces(const btConvexHullShape& hull, btConvexPolyhedron& poly) {
  std::vector<btVector3> points(static_cast<size_t>(hull.getNumPoints()));
  for (int i = 0; i < hull.getNumPoints(); ++i) hull.getVertex(i, points[static_cast<size_t>(i)]);
  btConvexHullComputer conv;
  conv.compute(points[0].m_floats, sizeof(btVector3), static_cast<int>(points.size()), 0, 0);
  poly.m_vertices.resize(conv.vertices.size());
  for (int i = 0; i < conv.vertices.size(); ++i) poly.m_vertices[i] = conv.vertices[i];

  auto normalOf = [](const btFace& f) { return btVector3(f.m_plane[0], f.m_plane[1], f.m_plane[2]); };
  for (int f = 0; f < conv.faces.size(); ++f) {
    btFace face;
    btVector3 firstTwo[2];
    int seen = 0;
    const btConvexHullComputer::Edge* first = &conv.edges[conv.faces[f]];
    const btConvexHullComputer::Edge* e = first;
    do {
      face.m_indices.push_back(e->getSourceVertex());
      btVector3 along = conv.vertices[e->getTargetVertex()] - conv.vertices[e->getSourceVertex()];
      along.normalize();
      if (seen < 2) firstTwo[seen++] = along;
      e = e->getNextEdgeOfFace();
    } while (e != first);
    btVector3 normal = firstTwo[0].cross(firstTwo[1]);
    normal.normalize();
    btScalar lowest = 1e30f;
    for (int k = 0; k < face.m_indices.size(); ++k) lowest = std::min(lowest, poly.m_vertices[face.m_indices[k]].dot(normal));
    face.m_plane[0] = normal.x();
    face.m_plane[1] = normal.y();
    face.m_plane[2] = normal.z();
    face.m_plane[3] = -lowest;
    poly.m_faces.push_back(face);
  }

  poly.m_uniqueEdges.clear();
  btScalar area = 0;
  btVector3 centre(0, 0, 0);
  for (int f = 0; f < poly.m_faces.size(); ++f) {
    const btAlignedObjectArray<int>& ix = poly.m_faces[f].m_indices;
    for (int j = 0; j < ix.size(); ++j) {
      // Each edge runs from its higher-numbered corner to its lower, whichever face it is met in.
      const int a = ix[j], b = ix[(j + 1) % ix.size()];
      btVector3 edge = poly.m_vertices[std::min(a, b)] - poly.m_vertices[std::max(a, b)];
      edge.normalize();
      bool known = false;
      for (int k = 0; k < poly.m_uniqueEdges.size() && !known; ++k)
        known = AlmostZero(poly.m_uniqueEdges[k] - edge) || AlmostZero(poly.m_uniqueEdges[k] + edge);
      if (!known) poly.m_uniqueEdges.push_back(edge);
    }
  }
  for (int f = 0; f < poly.m_faces.size(); ++f) {
    const btAlignedObjectArray<int>& ix = poly.m_faces[f].m_indices;
    const btVector3& p0 = poly.m_vertices[ix[0]];
    for (int j = 1; j <= ix.size() - 2; ++j) {
      const btVector3& p1 = poly.m_vertices[ix[j]];
      const btVector3& p2 = poly.m_vertices[ix[(j + 1) % ix.size()]];
      const btScalar a = ((p0 - p1).cross(p0 - p2)).length() * 0.5f;
      centre += a * ((p0 + p1 + p2) / 3.0f);
      area += a;
    }
  }
  poly.m_localCenter = centre / area;
  poly.m_radius = FLT_MAX;
  for (int f = 0; f < poly.m_faces.size(); ++f) {
    const btFace& face = poly.m_faces[f];
    const btScalar d = std::fabs(poly.m_localCenter.dot(normalOf(face)) + face.m_plane[3]);
    poly.m_radius = std::min(poly.m_radius, d);
  }
  const btScalar r = poly.m_radius / std::sqrt(3.0f);
  poly.m_extents.setValue(r, r, r);
  btVector3 lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
  for (int i = 0; i < poly.m_vertices.size(); ++i) {
    lo.setMin(poly.m_vertices[i]);
    hi.setMax(poly.m_vertices[i]);
  }
  poly.mC = (hi + lo) * 0.5f;
  poly.mE = (hi - lo) * 0.5f;
}

}  // namespace

const btConvexHullShape& FacedHull::WithFaces() const {
  if (!faced_) {
    faced_ = std::make_unique<btConvexHullShape>(getUnscaledPoints()->m_floats, getNumPoints(), sizeof(btVector3));
    faced_->setLocalScaling(getLocalScaling());
    faced_->setMargin(getMargin());
    btConvexPolyhedron poly;
    BuildFaces(*faced_, poly);
    faced_->setPolyhedralFeatures(poly);
  }
  return *faced_;
}

namespace {

// The user pointer tells a FacedHull from any other shape without a cast through the types.
const FacedHull* AsFacedHull(const btCollisionShape& s) {
  return s.getShapeType() == CONVEX_HULL_SHAPE_PROXYTYPE && s.getUserPointer() == &s ? static_cast<const FacedHull*>(&s)
                                                                                     : nullptr;
}

bool MovesAndTakesContacts(const btCollisionObject& o) { return !o.isStaticOrKinematicObject() && o.hasContactResponse(); }

// Bullet's convex pair algorithm, handed the faced copies unless two hulls on moving bodies meet.
// Asked each step, so a body made kinematic (or dynamic) meets the world as it now is.
class FacedPair final : public btCollisionAlgorithm {
 public:
  FacedPair(const btCollisionAlgorithmConstructionInfo& ci, btCollisionAlgorithm* convex)
      : btCollisionAlgorithm(ci), convex_(convex) {}
  ~FacedPair() override {
    convex_->~btCollisionAlgorithm();
    m_dispatcher->freeCollisionAlgorithm(convex_);
  }

  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, const btDispatcherInfo& info,
                        btManifoldResult* out) override {
    const FacedHull* ha = AsFacedHull(*a->getCollisionShape());
    const FacedHull* hb = AsFacedHull(*b->getCollisionShape());
    if (ha && hb && MovesAndTakesContacts(*a->getCollisionObject()) && MovesAndTakesContacts(*b->getCollisionObject())) {
      convex_->processCollision(a, b, info, out);
      return;
    }
    btCollisionObjectWrapper fa = Rewrap(*a, ha), fb = Rewrap(*b, hb);
    convex_->processCollision(&fa, &fb, info, out);
  }

  btScalar calculateTimeOfImpact(btCollisionObject* a, btCollisionObject* b, const btDispatcherInfo& info,
                                 btManifoldResult* out) override {
    return convex_->calculateTimeOfImpact(a, b, info, out);
  }

  void getAllContactManifolds(btManifoldArray& manifolds) override { convex_->getAllContactManifolds(manifolds); }

 private:
  static btCollisionObjectWrapper Rewrap(const btCollisionObjectWrapper& w, const FacedHull* hull) {
    const btCollisionShape* shape = hull ? &hull->WithFaces() : w.getCollisionShape();
    if (w.m_preTransform)
      return btCollisionObjectWrapper(w.m_parent, shape, w.getCollisionObject(), w.getWorldTransform(), *w.m_preTransform,
                                      w.m_partId, w.m_index);
    return btCollisionObjectWrapper(w.m_parent, shape, w.getCollisionObject(), w.getWorldTransform(), w.m_partId, w.m_index);
  }

  btCollisionAlgorithm* convex_;
};

}  // namespace

btCollisionAlgorithm* FacedHullPairs::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                               const btCollisionObjectWrapper* a,
                                                               const btCollisionObjectWrapper* b) {
  btCollisionAlgorithm* convex = convexPairs_.CreateCollisionAlgorithm(ci, a, b);
  void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(FacedPair));
  return new (mem) FacedPair(ci, convex);
}

}  // namespace dw::physics_detail
