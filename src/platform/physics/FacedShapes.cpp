#include "platform/physics/FacedShapes.h"

#include <new>

namespace dw::physics_detail {

FacedHull::FacedHull() { setUserPointer(this); }

const btConvexHullShape& FacedHull::WithFaces() const {
  if (!faced_) {
    faced_ = std::make_unique<btConvexHullShape>(getUnscaledPoints()->m_floats, getNumPoints(), sizeof(btVector3));
    faced_->setLocalScaling(getLocalScaling());
    faced_->setMargin(getMargin());
    faced_->initializePolyhedralFeatures();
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
