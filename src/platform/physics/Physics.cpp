#include "platform/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_map>

#include "platform/core/World.h"
#include "platform/data/DataFiles.h"
#include "platform/data/FieldCodecs.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsImpl.h"
#include "platform/physics/WheelCollider.h"

// The physics world and its step; the pairs and events are in PhysicsPairs.cpp, the ray casts
// in PhysicsQueries.cpp.

namespace dw {

using namespace physics_detail;

namespace physics_detail {

namespace {

constexpr float kSleepLinear = 0.05f;    // m/s: a body slower than this for 2 s sleeps
constexpr float kSleepAngular = 0.05f;   // rad/s
constexpr float kFriction = 0.6f;        // sliding friction coefficient of every surface
// m (torque over load): a rolling ball or capsule comes to a stop instead of rolling on
// forever on flat ground.
constexpr float kRollingFriction = 0.01f;

// Two surfaces grip with the average of their coefficients (Bullet's default product would
// halve the grip of everything against everything).
btScalar AverageOf(const btCollisionObject* a, const btCollisionObject* b, btScalar (btCollisionObject::*get)() const) {
  return ((a->*get)() + (b->*get)()) * 0.5f;
}
btScalar CombinedFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return AverageOf(a, b, &btCollisionObject::getFriction);
}
btScalar CombinedRollingFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return AverageOf(a, b, &btCollisionObject::getRollingFriction);
}

void SetSurface(btCollisionObject& o) {
  o.setFriction(kFriction);
  o.setRollingFriction(kRollingFriction);
}

Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

bool SameScale(Vec3 a, Vec3 b) {
  return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

btTransform ObjectPoseOf(const Transform& t) { return Pose(t.position(), t.rotation()); }

// A collider with a collision object of its own and no body: one of Impl::statics.
bool IsStatic(const ColliderProxy& p) { return p.object && !p.body; }

}  // namespace

float ShapeVolume(const btCollisionShape& s, btVector3& centroid) {
  centroid.setZero();
  switch (s.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 h = static_cast<const btBoxShape&>(s).getHalfExtentsWithMargin();
      return 8.0f * h.x() * h.y() * h.z();
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      float r = static_cast<const btSphereShape&>(s).getRadius();
      return 4.0f / 3.0f * SIMD_PI * r * r * r;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto& c = static_cast<const btCapsuleShape&>(s);
      float r = c.getRadius(), h = 2.0f * c.getHalfHeight();
      return SIMD_PI * r * r * h + 4.0f / 3.0f * SIMD_PI * r * r * r;
    }
    default: {
      btVector3 lo, hi;
      s.getAabb(btTransform::getIdentity(), lo, hi);
      centroid = (lo + hi) * 0.5f;
      btVector3 d = hi - lo;
      return std::max(d.x() * d.y() * d.z(), 1e-9f);
    }
  }
}

// Removes entry `slot` of `v` in constant time by moving the last entry into it; `slotOf` names
// the field where each entry keeps its place.
template <class V, class SlotOf>
void SwapRemove(V& v, size_t slot, SlotOf slotOf) {
  if (slot + 1 != v.size()) {
    v[slot] = std::move(v.back());
    slotOf(v[slot]) = slot;
  }
  v.pop_back();
}

// ---- Bullet's world -------------------------------------------------------------------------

void DynamicsWorld::updateAabbs() {
  if (getForceUpdateAllAabbs()) {
    btDiscreteDynamicsWorld::updateAabbs();
    return;
  }
  movable.clear();
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    if (m_nonStaticRigidBodies[i]->isActive()) movable.push_back(m_nonStaticRigidBodies[i]);
  for (btCollisionObject* o : bodyTriggers)
    if (o->isActive()) movable.push_back(o);
  std::sort(movable.begin(), movable.end(), [](const btCollisionObject* a, const btCollisionObject* b) {
    return a->getWorldArrayIndex() < b->getWorldArrayIndex();
  });
  for (btCollisionObject* o : movable) updateSingleAabb(o);
}

void DynamicsWorld::saveKinematicState(btScalar timeStep) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody& rb = *m_nonStaticRigidBodies[i];
    if (rb.getActivationState() != ISLAND_SLEEPING && rb.isKinematicObject()) rb.saveKinematicState(timeStep);
  }
}

// ---- the world -------------------------------------------------------------------------------

Impl::Impl(World& w)
    : world(w),
      dispatcher(&config),
      dynamics(&dispatcher, &broadphase, &solver, &config),
      filter(std::make_unique<PairFilter>()) {
  filter->impl = this;
  hullPairs = std::make_unique<FacedHullPairs>(
      *config.getCollisionAlgorithmCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE));
  for (int other : {BOX_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE, TRIANGLE_SHAPE_PROXYTYPE}) {
    dispatcher.registerCollisionCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, other, hullPairs.get());
    dispatcher.registerCollisionCreateFunc(other, CONVEX_HULL_SHAPE_PROXYTYPE, hullPairs.get());
  }
  gCalculateCombinedFrictionCallback = &CombinedFriction;
  gCalculateCombinedRollingFrictionCallback = &CombinedRollingFriction;
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(filter.get());
  dynamics.setGravity(btVector3(0, -9.81f, 0));
  // Static objects sleep and are moved by hand (MoveStatic): Bullet need not refresh them.
  dynamics.setForceUpdateAllAabbs(false);
  LoadLayers();
}

Impl::~Impl() {
  for (auto& j : joints) {
    DropConstraint(*j);
    j->joint->proxy_ = nullptr;
  }
  for (auto& c : colliders) {
    if (c->object) dynamics.removeCollisionObject(c->object.get());
    c->collider->proxy_ = nullptr;
  }
  for (auto& b : bodies) {
    if (b->inWorld) dynamics.removeRigidBody(b->body.get());
    b->rb->proxy_ = nullptr;
  }
}

void Impl::LoadLayers() {
  DataFiles& files = world.service<DataFiles>();
  layerNames = files.LayerNames();
  const auto& m = files.LayerMeets();
  std::copy(m.begin(), m.end(), std::begin(meets));
}

int Impl::LayerOf(const GameObject& go) { return std::clamp(go.layer(), 0, 31); }

BodyProxy* Impl::FindBody(const Collider& c) const {
  for (Transform* t = &c.transform(); t; t = t->parent())
    for (auto& comp : t->gameObject().components())
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->proxy_) return rb->proxy_;
  return nullptr;
}

// The collider's object in its body's object frame (position and rotation; scale lives in the
// shapes).
btTransform Impl::InBody(const ColliderProxy& p) const {
  const Transform& bt = p.body->rb->transform();
  const Transform& ct = p.collider->transform();
  if (&bt == &ct) return btTransform::getIdentity();
  return ObjectPoseOf(bt).inverseTimes(ObjectPoseOf(ct));
}

void Impl::MakeShape(ColliderProxy& p) {
  Vec3 offset;
  p.scale = Abs(p.collider->transform().lossyScale());
  p.shape = p.collider->MakeShape(p.scale, offset, p.body != nullptr);
  p.offset = Translation(offset);
}

btTransform Impl::WorldPoseOf(const ColliderProxy& p) const {
  if (p.body) return p.body->ObjectPose() * p.inBody * p.offset;
  return ObjectPoseOf(p.collider->transform()) * p.offset;
}

void Impl::Attach(ColliderProxy& p, BodyProxy* body, bool rebuild) {
  p.body = body;
  p.layer = LayerOf(p.collider->gameObject());
  p.onBody = body && &p.collider->gameObject() == &body->rb->gameObject();
  if (body) {
    p.inBody = InBody(p);
    p.relVersion = p.collider->transform().version() - body->rb->transform().version();
  }
  if (p.wheel) {
    if (body) body->wheels.push_back(static_cast<WheelCollider*>(p.collider));
    return;
  }
  MakeShape(p);
  if (!p.shape) return;
  if (body && !p.trigger) {
    body->solids.push_back(&p);
    if (rebuild) RebuildCompound(*body);
    return;
  }
  p.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *p.object;
  o.setCollisionShape(p.shape.get());
  SetSurface(o);
  o.setUserPointer(&p);
  o.setUserIndex(kColliderObject);
  int flags = o.getCollisionFlags();
  if (p.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  flags |= body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  o.setCollisionFlags(flags);
  o.setWorldTransform(WorldPoseOf(p));
  if (body) {
    body->triggers.push_back(&p);
    dynamics.bodyTriggers.push_back(&o);
    o.setActivationState(DISABLE_DEACTIVATION);
    body->resting = false;  // tested once where it stands, then it may rest with its body
  } else {
    p.staticSlot = statics.size();
    statics.push_back(&p);
    p.seenVersion = p.collider->transform().version();
    p.collider->transform().Watch();
  }
  dynamics.addCollisionObject(&o);
  if (!body) o.setActivationState(ISLAND_SLEEPING);
}

void Impl::Detach(ColliderProxy& p, bool rebuild) {
  BodyProxy* body = p.body;
  if (p.wheel) {
    if (body) std::erase(body->wheels, static_cast<WheelCollider*>(p.collider));
  } else if (p.object) {
    dynamics.removeCollisionObject(p.object.get());
    if (body) std::erase(dynamics.bodyTriggers, p.object.get());
    p.object.reset();
    if (body) {
      std::erase(body->triggers, &p);
    } else {
      SwapRemove(statics, p.staticSlot, [](ColliderProxy* q) -> size_t& { return q->staticSlot; });
      p.collider->transform().Unwatch();
    }
  } else if (body) {
    std::erase(body->solids, &p);
    p.child = -1;
    if (rebuild) RebuildCompound(*body);
  }
  // A compound may still hold the shape until its body is rebuilt: it goes at the next step.
  if (p.shape) retired.push_back(std::move(p.shape));
  p.body = nullptr;
}

void Impl::RebuildCompound(BodyProxy& b) {
  btRigidBody& rb = *b.body;
  const btTransform objectPose = b.ObjectPose();

  Vec3 com;
  if (b.rb->hasCustomCenterOfMass_) {
    com = b.rb->customCenterOfMass_;
  } else {
    // Volume-weighted centre of the solid colliders, as a uniform density would give.
    btVector3 sum(0, 0, 0);
    float total = 0;
    for (ColliderProxy* p : b.solids) {
      btVector3 c;
      float v = ShapeVolume(*p->shape, c);
      sum += (p->inBody * p->offset)(c)*v;
      total += v;
    }
    com = total > 0 ? V3(sum / total) : Vec3{};
  }

  std::unique_ptr<btCompoundShape> compound;
  if (!b.solids.empty()) {
    compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
    const btTransform shift = Translation(-com);
    for (size_t i = 0; i < b.solids.size(); ++i) {
      ColliderProxy& p = *b.solids[i];
      compound->addChildShape(shift * p.inBody * p.offset, p.shape.get());
      p.child = static_cast<int>(i);
    }
  }
  rb.setCollisionShape(compound ? static_cast<btCollisionShape*>(compound.get()) : &emptyShape);
  if (b.inWorld && rb.getBroadphaseHandle())
    broadphase.getOverlappingPairCache()->cleanProxyFromPairs(rb.getBroadphaseHandle(), &dispatcher);
  b.compound = std::move(compound);
  b.com = com;
  btTransform pose = objectPose * Translation(com);
  rb.setWorldTransform(pose);
  rb.setInterpolationWorldTransform(pose);
  UpdateMassProps(b);
  if (b.inWorld) dynamics.updateSingleAabb(&rb);
  PlaceTriggers(b);
}

void Impl::UpdateMassProps(BodyProxy& b) {
  btRigidBody& rb = *b.body;
  Rigidbody& r = *b.rb;
  int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (b.kinematic) {
    rb.setMassProps(0, btVector3(0, 0, 0));
    rb.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    rb.setActivationState(DISABLE_DEACTIVATION);
    b.resting = false;
  } else {
    float mass = std::max(r.mass_, 1e-4f);
    btVector3 inertia;
    if (b.compound) {
      b.compound->calculateLocalInertia(mass, inertia);
    } else {
      inertia.setValue(0.1f * mass, 0.1f * mass, 0.1f * mass);  // a 0.5 m ball
    }
    rb.setMassProps(mass, inertia);
    rb.setCollisionFlags(flags);
    if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
  }
  rb.updateInertiaTensor();
  if (r.useGravity_ && !b.kinematic) {
    rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(dynamics.getGravity());
  } else {
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(btVector3(0, 0, 0));
  }
  int c = r.constraints_;
  rb.setLinearFactor(btVector3(c & kFreezePositionX ? 0 : 1, c & kFreezePositionY ? 0 : 1, c & kFreezePositionZ ? 0 : 1));
  rb.setAngularFactor(btVector3(c & kFreezeRotationX ? 0 : 1, c & kFreezeRotationY ? 0 : 1, c & kFreezeRotationZ ? 0 : 1));
}

void Impl::PlaceTriggers(BodyProxy& b) {
  for (ColliderProxy* p : b.triggers) {
    p->object->setWorldTransform(WorldPoseOf(*p));
    if (b.inWorld) dynamics.updateSingleAabb(p->object.get());
  }
}

void Impl::Readd(btCollisionObject& o) {
  if (auto* rb = btRigidBody::upcast(&o)) {
    dynamics.removeRigidBody(rb);
    dynamics.addRigidBody(rb);
    if (BodyProxy* b = BodyOf(rb)) UpdateMassProps(*b);  // addRigidBody resets gravity
  } else {
    int state = o.getActivationState();
    dynamics.removeCollisionObject(&o);
    dynamics.addCollisionObject(&o);
    o.forceActivationState(state);
  }
}

// ---- bodies and colliders coming and going ---------------------------------------------------

void Impl::AddCollider(Collider& c) {
  auto p = std::make_unique<ColliderProxy>();
  p->collider = &c;
  p->id = nextId++;
  p->trigger = c.isTrigger_;
  p->wheel = dynamic_cast<WheelCollider*>(&c) != nullptr;
  c.proxy_ = p.get();
  ColliderProxy& ref = *p;
  p->slot = colliders.size();
  colliders.push_back(std::move(p));
  c.transform().Track();  // its version tells of its moves
  Attach(ref, FindBody(c), true);
}

void Impl::RemoveCollider(Collider& c) {
  ColliderProxy* p = c.proxy_;
  if (!p) return;
  EndPairs(*p);
  Detach(*p, true);
  c.transform().Untrack();
  c.proxy_ = nullptr;
  SwapRemove(colliders, p->slot, [](auto& q) -> size_t& { return q->slot; });
}

void Impl::RebuildCollider(Collider& c) {
  ColliderProxy* p = c.proxy_;
  if (!p) return;
  BodyProxy* body = p->body;
  Detach(*p, false);
  p->trigger = c.isTrigger_;
  Attach(*p, body, false);
  if (body) RebuildCompound(*body);
}

void Impl::AddBody(Rigidbody& r) {
  auto bp = std::make_unique<BodyProxy>();
  BodyProxy& b = *bp;
  b.rb = &r;
  r.transform().Track();
  b.id = nextId++;
  b.kinematic = r.isKinematic_;
  b.layer = LayerOf(r.gameObject());
  b.scale = Abs(r.transform().lossyScale());
  btRigidBody::btRigidBodyConstructionInfo info(std::max(r.mass_, 1e-4f), nullptr, &emptyShape);
  info.m_friction = kFriction;
  info.m_rollingFriction = kRollingFriction;
  info.m_linearSleepingThreshold = kSleepLinear;
  info.m_angularSleepingThreshold = kSleepAngular;
  b.body = std::make_unique<btRigidBody>(info);
  b.body->setUserPointer(&b);
  b.body->setUserIndex(kBodyObject);
  btTransform pose = ObjectPoseOf(r.transform());
  b.body->setWorldTransform(pose);
  b.body->setInterpolationWorldTransform(pose);
  r.proxy_ = &b;
  b.slot = bodies.size();
  bodies.push_back(std::move(bp));

  // Colliders at or below the body's object that had no nearer body now move with it.
  for (Collider* c : r.gameObject().GetComponentsInChildren<Collider>())
    if (ColliderProxy* p = c->proxy_; p && p->body != &b && FindBody(*c) == &b) {
      Detach(*p, true);
      Attach(*p, &b, false);
    }
  RebuildCompound(b);
  dynamics.addRigidBody(b.body.get());
  b.inWorld = true;
  UpdateMassProps(b);
  PlaceTriggers(b);
  b.writtenVersion = r.transform().version();
  if (!b.kinematic) {
    b.body->setLinearVelocity(Bt(r.pendingVelocity_));
    b.body->setAngularVelocity(Bt(r.pendingAngularVelocity_));
  }
  r.pendingVelocity_ = r.pendingAngularVelocity_ = Vec3{};
}

void Impl::RemoveBody(Rigidbody& r) {
  BodyProxy* bp = r.proxy_;
  if (!bp) return;
  std::vector<ColliderProxy*> parts;
  for (ColliderProxy* p : bp->solids) parts.push_back(p);
  for (ColliderProxy* p : bp->triggers) parts.push_back(p);
  for (WheelCollider* w : bp->wheels) parts.push_back(w->proxy_);
  DropConstraintsOf(*bp);
  r.transform().Untrack();
  if (bp->inWorld) dynamics.removeRigidBody(bp->body.get());
  for (ColliderProxy* p : parts) Detach(*p, false);
  r.proxy_ = nullptr;
  // Kept until its parts have found their next body.
  std::unique_ptr<BodyProxy> gone = std::move(bodies[bp->slot]);
  SwapRemove(bodies, bp->slot, [](auto& q) -> size_t& { return q->slot; });
  for (ColliderProxy* p : parts) {
    BodyProxy* next = FindBody(*p->collider);
    Attach(*p, next, false);
    if (next) RebuildCompound(*next);
  }
}

void Impl::SetKinematic(BodyProxy& b, bool on) {
  if (b.kinematic == on) return;
  b.kinematic = on;
  btRigidBody& rb = *b.body;
  rb.setLinearVelocity(btVector3(0, 0, 0));
  rb.setAngularVelocity(btVector3(0, 0, 0));
  rb.clearForces();
  b.hasMoveTarget = false;
  UpdateMassProps(b);
  rb.setInterpolationWorldTransform(rb.getWorldTransform());
  if (b.inWorld) Readd(rb);
  for (ColliderProxy* p : b.triggers) Readd(*p->object);
  if (!on) {
    rb.activate(true);
    WakeTriggers(b);  // a dynamic body's triggers never rest
  }
}

// ---- the step --------------------------------------------------------------------------------

void Impl::PickUpMoves(float dt) {
  // Colliders that must find their body again (re-parented, rescaled): handled after the
  // loops, which they would otherwise disturb.
  std::vector<ColliderProxy*> moving;
  // Only the statics whose objects moved or changed layer, in the order of the statics list
  // (the order Bullet is told of them shapes its trees, and so the order of pairs).
  std::vector<ColliderProxy*> changed;
  for (const Ref<Transform>& r : world.TakeMovedTransforms())
    if (Transform* t = r.get())
      for (const auto& comp : t->gameObject().components())
        if (const auto* c = dynamic_cast<const Collider*>(comp.get()); c && c->proxy_ && IsStatic(*c->proxy_))
          changed.push_back(c->proxy_);
  std::sort(changed.begin(), changed.end(), [](const ColliderProxy* a, const ColliderProxy* b) {
    return a->staticSlot < b->staticSlot;
  });
  for (ColliderProxy* p : changed) {
    GameObject& go = p->collider->gameObject();
    const Transform& t = go.transform();
    if (t.version() != p->seenVersion) {
      p->seenVersion = t.version();
      if (!SameScale(Abs(t.lossyScale()), p->scale) || FindBody(*p->collider)) {
        moving.push_back(p);
        continue;
      }
      WakeRestingTriggersAt(*p->object);  // the ones it leaves hear it go
      p->object->setWorldTransform(WorldPoseOf(*p));
      dynamics.updateSingleAabb(p->object.get());
      WakeRestingTriggersAt(*p->object);
    }
    if (LayerOf(go) != p->layer) {
      p->layer = LayerOf(go);
      Readd(*p->object);
      WakeRestingTriggersAt(*p->object);
    }
  }
  for (size_t i = 0; i < bodies.size(); ++i) {
    BodyProxy& b = *bodies[i];
    btRigidBody& rb = *b.body;
    Transform& t = b.rb->transform();
    bool placed = false, reshaped = false;
    if (t.version() != b.writtenVersion) {
      if (!SameScale(Abs(t.lossyScale()), b.scale)) {
        b.scale = Abs(t.lossyScale());
        std::vector<ColliderProxy*> parts = b.solids;
        parts.insert(parts.end(), b.triggers.begin(), b.triggers.end());
        for (ColliderProxy* p : parts) {
          Detach(*p, false);
          Attach(*p, &b, false);
        }
        reshaped = true;
      }
      btTransform pose = ObjectPoseOf(t) * Translation(b.com);
      rb.setWorldTransform(pose);
      rb.setInterpolationWorldTransform(pose);
      if (!b.kinematic) rb.activate(true);
      dynamics.updateSingleAabb(&rb);
      b.writtenVersion = t.version();
      placed = true;
    }
    if (b.hasMoveTarget) {
      // Only the target is set: Bullet derives the velocity that carries the body there.
      rb.setWorldTransform(Pose(b.movePosition, b.moveRotation) * Translation(b.com));
      placed = true;
    }
    b.placed = placed;
    if (placed && b.kinematic && rb.getActivationState() == ISLAND_SLEEPING) {
      rb.forceActivationState(DISABLE_DEACTIVATION);  // see RestIdleKinematics
      if (b.inWorld) dynamics.updateSingleAabb(&rb);
    }
    // A collider that moved on the body takes its new place; one moved off it (re-parented)
    // goes to its new body.
    const int layer = LayerOf(b.rb->gameObject());
    auto movedOnBody = [&](ColliderProxy& p) {
      if (p.onBody) return false;
      if (p.collider->transform().version() - t.version() == p.relVersion) return false;
      p.relVersion = p.collider->transform().version() - t.version();
      if (FindBody(*p.collider) != &b) {
        moving.push_back(&p);
        return false;
      }
      p.inBody = InBody(p);
      return true;
    };
    for (ColliderProxy* p : b.solids)
      if (movedOnBody(*p)) reshaped = true;
    for (ColliderProxy* p : b.triggers) {
      if (movedOnBody(*p)) placed = true;
      if (int l = p->onBody ? layer : LayerOf(p->collider->gameObject()); l != p->layer) {
        p->layer = l;
        Readd(*p->object);
        placed = true;  // tested again against what it now meets
      }
    }
    for (WheelCollider* w : b.wheels) {
      ColliderProxy* p = w->proxy_;
      movedOnBody(*p);
      p->layer = LayerOf(p->collider->gameObject());
    }
    if (reshaped) RebuildCompound(b);
    if (placed) {
      PlaceTriggers(b);
      WakeTriggers(b);  // a trigger moved on a resting body looks for what it now overlaps
      b.resting = false;
    }
    if (layer != b.layer) {
      b.layer = layer;
      Readd(rb);
    }
    if (!b.kinematic && rb.isActive()) {
      // v *= 1 / (1 + drag dt): linear in drag for small steps, never reversing the motion.
      if (float d = b.rb->drag_; d > 0) rb.setLinearVelocity(rb.getLinearVelocity() / (1.0f + d * dt));
      if (float d = b.rb->angularDrag_; d > 0) rb.setAngularVelocity(rb.getAngularVelocity() / (1.0f + d * dt));
    }
  }
  for (ColliderProxy* p : moving) {
    Detach(*p, true);
    Attach(*p, FindBody(*p->collider), true);
  }
}

void Impl::WriteBack() {
  for (auto& bp : bodies) {
    BodyProxy& b = *bp;
    btRigidBody& rb = *b.body;
    Transform& t = b.rb->transform();
    bool moved = false;
    if (b.kinematic) {
      moved = b.hasMoveTarget;
      b.hasMoveTarget = false;
    } else {
      moved = rb.isActive();
    }
    if (!moved) continue;
    if (t.version() == b.writtenVersion) {  // not moved by game code since: ours to write
      btTransform pose = b.ObjectPose();
      t.SetPositionAndRotation(V3(pose.getOrigin()), Q4(pose.getRotation()));
      b.writtenVersion = t.version();
    }
    PlaceTriggers(b);
  }
}

void Impl::Step(float dt) {
  retired.clear();
  PickUpMoves(dt);
  SyncJoints();
  for (auto& b : bodies)
    if (!b->wheels.empty() && !b->kinematic) WheelSolver::Step(*this, *b, dt);
  for (auto& b : bodies) b->preStepVelocity = V3(b->body->getLinearVelocity());
  dynamics.stepSimulation(dt, 0);

  GatherPairs();
  std::vector<Event> events = std::move(pendingExits);
  pendingExits.clear();
  DiffPairs(events);
  for (const Event& e : events) Deliver(e);
  WriteBack();
  RestIdleKinematics();
}

// A kinematic body is kept awake (Bullet would put it to sleep after two still seconds, and a
// sleeping one is not carried by its move target). Awake, Bullet updates its velocity and
// bounds every step, a few tenths of a microsecond each: a city of parked props and doors
// adds up. So one that game code did not move in this step, whose velocity Bullet has just
// brought to zero, sleeps until it is moved again (PickUpMoves wakes it). Sleeping, it still
// pushes and holds up whatever awake body touches it, as a static collider does, and the
// overlaps it had stand (Bullet keeps a pair's contacts while neither side is tested).
// Its triggers rest with it (a parked car's visibility box): Bullet then neither refreshes
// their bounds nor tests them against other resting things, while any awake body that moves
// into one is still tested against it, so entries are seen as before.
void Impl::RestIdleKinematics() {
  for (auto& bp : bodies) {
    BodyProxy& b = *bp;
    if (!b.kinematic || b.placed || b.resting) continue;
    b.body->forceActivationState(ISLAND_SLEEPING);
    for (ColliderProxy* p : b.triggers) p->object->forceActivationState(ISLAND_SLEEPING);
    b.resting = true;
  }
}

// A static collider sleeps as a resting trigger does, and Bullet tests no two sleeping things
// against each other: one moved by hand wakes the resting triggers round where it was and where
// it is, for this step, so that they see it come and go.
void Impl::WakeRestingTriggersAt(const btCollisionObject& o) {
  struct Waker : btBroadphaseAabbCallback {
    Impl* impl;
    explicit Waker(Impl* i) : impl(i) {}
    bool process(const btBroadphaseProxy* proxy) override {
      const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (ColliderProxy* c = ColliderObjectOf(other); c && c->trigger && c->body && c->body->resting) {
        impl->WakeTriggers(*c->body);
        c->body->resting = false;
      }
      return true;
    }
  } waker(this);
  const btBroadphaseProxy* h = o.getBroadphaseHandle();
  if (h) broadphase.aabbTest(h->m_aabbMin, h->m_aabbMax, waker);
}

void Impl::WakeTriggers(BodyProxy& b) {
  for (ColliderProxy* p : b.triggers)
    if (p->object->getActivationState() == ISLAND_SLEEPING) p->object->forceActivationState(DISABLE_DEACTIVATION);
}

}  // namespace physics_detail

// ---- the service -----------------------------------------------------------------------------

Physics::Physics(World& world) : impl_(std::make_unique<Impl>(world)) {}

Physics::~Physics() = default;

void Physics::FixedStep(float dt) {
  if (dt > 0) impl_->Step(dt);
}

Vec3 Physics::gravity() const { return V3(impl_->dynamics.getGravity()); }

void Physics::SetGravity(Vec3 g) {
  impl_->dynamics.setGravity(Bt(g));
  for (auto& b : impl_->bodies) {
    impl_->UpdateMassProps(*b);
    b->body->activate(true);
  }
}

int Physics::LayerIndex(std::string_view name) const {
  for (size_t i = 0; i < impl_->layerNames.size(); ++i)
    if (!name.empty() && impl_->layerNames[i] == name) return static_cast<int>(i);
  return -1;
}

int Physics::GetMask(std::initializer_list<std::string_view> layerNames) const {
  int mask = 0;
  for (std::string_view n : layerNames)
    if (int i = LayerIndex(n); i >= 0) mask |= 1 << i;
  return mask;
}

void Physics::Add(Collider& c) { impl_->AddCollider(c); }
void Physics::Add(Joint& j) { impl_->AddJoint(j); }
void Physics::Remove(Joint& j) { impl_->RemoveJoint(j); }
void Physics::Remove(Collider& c) { impl_->RemoveCollider(c); }
void Physics::Rebuild(Collider& c) { impl_->RebuildCollider(c); }
void Physics::Add(Rigidbody& rb) { impl_->AddBody(rb); }
void Physics::Remove(Rigidbody& rb) { impl_->RemoveBody(rb); }

void Physics::KinematicChanged(Rigidbody& rb) {
  if (rb.proxy_) impl_->SetKinematic(*rb.proxy_, rb.isKinematic_);
}

void Physics::MassChanged(Rigidbody& rb) {
  if (rb.proxy_) impl_->UpdateMassProps(*rb.proxy_);
}

void Physics::CenterOfMassChanged(Rigidbody& rb) {
  if (rb.proxy_) impl_->RebuildCompound(*rb.proxy_);
}

}  // namespace dw
