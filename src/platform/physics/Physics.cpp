#include "platform/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_map>

#include "platform/core/World.h"
#include "platform/data/DataFiles.h"
#include "platform/data/FieldCodecs.h"
#include "platform/physics/PhysicsImpl.h"
#include "platform/physics/WheelCollider.h"

namespace dw {

using namespace physics_detail;

// ---- what callbacks are handed ---------------------------------------------------------------

GameObject& Collision::gameObject() const { return collider->gameObject(); }

Transform& Collision::transform() const { return rigidbody ? rigidbody->transform() : collider->transform(); }

Transform& RaycastHit::transform() const { return collider->transform(); }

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

BodyProxy* BodyOf(const btCollisionObject* o) {
  return o->getUserIndex() == kBodyObject ? static_cast<BodyProxy*>(o->getUserPointer()) : nullptr;
}
ColliderProxy* ColliderObjectOf(const btCollisionObject* o) {
  return o->getUserIndex() == kColliderObject ? static_cast<ColliderProxy*>(o->getUserPointer()) : nullptr;
}

// The collider behind a part of a Bullet object: compound children are told apart by index.
ColliderProxy* ColliderAt(const btCollisionObject* o, int index) {
  if (BodyProxy* b = BodyOf(o)) {
    if (b->solids.empty()) return nullptr;
    if (index >= 0 && index < static_cast<int>(b->solids.size())) return b->solids[static_cast<size_t>(index)];
    return b->solids.front();
  }
  return ColliderObjectOf(o);
}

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

// ---- pair filtering --------------------------------------------------------------------------

namespace {

struct Side {
  const BodyProxy* body = nullptr;  // moves with this body (its compound, or a trigger on it)
  int layer = 0;
  bool trigger = false;
  bool dynamic = false;  // a dynamic body's compound
};

Side SideOf(const btCollisionObject* o) {
  Side s;
  if (BodyProxy* b = BodyOf(o)) {
    s.body = b;
    s.layer = b->layer;
    s.dynamic = !b->kinematic;
  } else if (ColliderProxy* c = ColliderObjectOf(o)) {
    s.body = c->body;
    s.layer = c->layer;
    s.trigger = c->trigger;
  }
  return s;
}

}  // namespace

bool Impl::Meets(const btCollisionObject* o0, const btCollisionObject* o1) const {
  Side a = SideOf(o0), b = SideOf(o1);
  if (!a.body && !b.body) return false;  // nothing here can move into anything
  if (a.body == b.body) return false;    // a body's own parts
  if (!((meets[a.layer] >> b.layer) & 1u)) return false;
  if (a.trigger || b.trigger) return true;
  return a.dynamic || b.dynamic;  // kinematic against static or kinematic: nothing to solve or report
}

struct PairFilter : btOverlapFilterCallback {
  const Impl* impl = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    return impl->Meets(static_cast<const btCollisionObject*>(p0->m_clientObject),
                       static_cast<const btCollisionObject*>(p1->m_clientObject));
  }
};

// ---- the world -------------------------------------------------------------------------------

Impl::Impl(World& w)
    : world(w),
      dispatcher(&config),
      dynamics(&dispatcher, &broadphase, &solver, &config),
      filter(std::make_unique<PairFilter>()) {
  filter->impl = this;
  gCalculateCombinedFrictionCallback = &CombinedFriction;
  gCalculateCombinedRollingFrictionCallback = &CombinedRollingFriction;
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(filter.get());
  dynamics.setGravity(btVector3(0, -9.81f, 0));
  // Static objects sleep and are moved by hand (MoveStatic): Bullet need not refresh them.
  dynamics.setForceUpdateAllAabbs(false);
  LoadLayers();
}

Impl::~Impl() {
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
  std::fill(std::begin(meets), std::end(meets), ~0u);
  DataFiles& files = world.service<DataFiles>();
  layerNames = files.LayerNames();
  std::filesystem::path p = files.root() / "layers.json";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(p, ec)) return;
  Json j = files.ReadJson(p);
  if (!j.is_object() || !j.contains("collisions")) return;
  const Json& m = j["collisions"];
  const std::string file = files.DisplayName(p);
  if (!m.is_object()) throw DataError(file, "/collisions", "expected an object of layer lists, got " + DescribeJson(m));
  auto index = [&](const std::string& name, const std::string& ptr) {
    for (size_t i = 0; i < layerNames.size(); ++i)
      if (!name.empty() && layerNames[i] == name) return static_cast<int>(i);
    throw DataError(file, ptr, "unknown layer \"" + name + "\" (not in /layers)");
  };
  uint32_t allowed[32];
  std::fill(std::begin(allowed), std::end(allowed), ~0u);
  for (auto it = m.begin(); it != m.end(); ++it) {
    const std::string ptr = "/collisions/" + it.key();
    int a = index(it.key(), ptr);
    if (!it.value().is_array()) throw DataError(file, ptr, "expected an array of layer names, got " + DescribeJson(it.value()));
    allowed[a] = 0;
    for (size_t i = 0; i < it.value().size(); ++i) {
      const Json& n = it.value()[i];
      if (!n.is_string()) throw DataError(file, ptr + "/" + std::to_string(i), "expected a layer name, got " + DescribeJson(n));
      allowed[a] |= 1u << index(n.get<std::string>(), ptr + "/" + std::to_string(i));
    }
  }
  for (int a = 0; a < 32; ++a)
    for (int b = 0; b < 32; ++b)
      if (!((allowed[a] >> b) & 1u) || !((allowed[b] >> a) & 1u)) meets[a] &= ~(1u << b);
}

int Impl::LayerOf(const GameObject& go) { return std::clamp(go.layer, 0, 31); }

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
    o.setActivationState(DISABLE_DEACTIVATION);
  } else {
    statics.push_back(&p);
    p.seenVersion = p.collider->transform().version();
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
    p.object.reset();
    if (body)
      std::erase(body->triggers, &p);
    else
      std::erase(statics, &p);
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
  colliders.push_back(std::move(p));
  Attach(ref, FindBody(c), true);
}

void Impl::RemoveCollider(Collider& c) {
  ColliderProxy* p = c.proxy_;
  if (!p) return;
  EndPairs(*p);
  Detach(*p, true);
  c.proxy_ = nullptr;
  std::erase_if(colliders, [&](auto& u) { return u.get() == p; });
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
  if (bp->inWorld) dynamics.removeRigidBody(bp->body.get());
  for (ColliderProxy* p : parts) Detach(*p, false);
  r.proxy_ = nullptr;
  std::vector<std::unique_ptr<BodyProxy>> gone;
  for (auto& u : bodies)
    if (u.get() == bp) gone.push_back(std::move(u));
  std::erase(bodies, nullptr);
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
  if (!on) rb.activate(true);
}

// ---- pairs and events ------------------------------------------------------------------------

// The Exit of a pair that was touching: everything it needs was kept when the pair began.
static Event ExitOf(const KnownPair& k) {
  Event e;
  e.phase = Phase::Exit;
  e.trigger = k.trigger;
  e.idA = k.idA;
  e.idB = k.idB;
  e.a = k.ca;
  e.b = k.cb;
  e.bodyA = k.bodyA;
  e.bodyB = k.bodyB;
  return e;
}

void Impl::EndPairs(ColliderProxy& p) {
  std::vector<Event> ended;
  for (KnownPair& k : known) {
    if (k.a != &p && k.b != &p) continue;
    ended.push_back(ExitOf(k));
    k.a = k.b = nullptr;  // gone from the bookkeeping; no second Exit next step
  }
  std::erase_if(known, [](const KnownPair& k) { return !k.a; });
  if (ended.empty()) return;
  if (p.collider->destroying()) {
    // It will be gone by the next step: tell the others while it is still whole.
    for (Event& e : ended) Deliver(e);
  } else {
    for (Event& e : ended) pendingExits.push_back(std::move(e));
  }
}

void Impl::GatherPairs() {
  pairs.clear();
  pairIndex.clear();
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int np = m->getNumContacts();
    if (np == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    Side s0 = SideOf(o0), s1 = SideOf(o1);
    const bool trigger = s0.trigger || s1.trigger;
    for (int k = 0; k < np; ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      // Solid pairs count from the first point Bullet keeps (within its contact distance, about
      // 2 cm): that is the step whose solver takes up the impact, so the velocities just before
      // it are the impact's. Triggers count while they overlap.
      if (trigger && pt.getDistance() > 0) continue;
      ColliderProxy* c0 = ColliderAt(o0, pt.m_index0);
      ColliderProxy* c1 = ColliderAt(o1, pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      const bool swap = c0->id > c1->id;
      ColliderProxy* a = swap ? c1 : c0;
      ColliderProxy* b = swap ? c0 : c1;
      const uint64_t key = (static_cast<uint64_t>(a->id) << 32) | b->id;
      auto [it, fresh] = pairIndex.try_emplace(key, pairs.size());
      if (fresh) pairs.push_back({key, a, b, trigger, {}});
      Pair& pair = pairs[it->second];
      // Bullet's normal points from body 1 to body 0; ours from the other side towards `a`.
      btVector3 normal = swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
      pair.contacts.push_back({(pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f, normal,
                               pt.getDistance(), pt.getLifeTime()});
    }
  }
  for (Pair& p : pairs)
    std::sort(p.contacts.begin(), p.contacts.end(), [](const RawContact& x, const RawContact& y) {
      if (x.life != y.life) return x.life > y.life;
      if (x.point.x() != y.point.x()) return x.point.x() < y.point.x();
      if (x.point.y() != y.point.y()) return x.point.y() < y.point.y();
      return x.point.z() < y.point.z();
    });
  std::sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
}

static Ref<GameObject> BodyObjectOf(const ColliderProxy& p) {
  return p.body ? Ref<GameObject>(&p.body->rb->gameObject()) : Ref<GameObject>();
}

static btVector3 VelocityOf(const ColliderProxy& p) {
  return p.body ? Bt(p.body->preStepVelocity) : btVector3(0, 0, 0);
}

void Impl::DiffPairs(std::vector<Event>& out) {
  auto eventFor = [](Phase ph, const Pair& p) {
    Event e;
    e.phase = ph;
    e.trigger = p.trigger;
    e.idA = p.a->id;
    e.idB = p.b->id;
    e.a = p.a->collider;
    e.b = p.b->collider;
    e.bodyA = BodyObjectOf(*p.a);
    e.bodyB = BodyObjectOf(*p.b);
    e.velA = VelocityOf(*p.a);
    e.velB = VelocityOf(*p.b);
    e.contacts = p.contacts;
    return e;
  };
  size_t i = 0, j = 0;
  while (i < pairs.size() || j < known.size()) {
    if (j == known.size() || (i < pairs.size() && pairs[i].key < known[j].key)) {
      out.push_back(eventFor(Phase::Enter, pairs[i++]));
    } else if (i == pairs.size() || known[j].key < pairs[i].key) {
      out.push_back(ExitOf(known[j++]));
    } else if (pairs[i].trigger != known[j].trigger) {  // a collider turned trigger or back
      out.push_back(ExitOf(known[j++]));
      out.push_back(eventFor(Phase::Enter, pairs[i++]));
    } else {
      out.push_back(eventFor(Phase::Stay, pairs[i++]));
      ++j;
    }
  }
  known.clear();
  for (const Pair& p : pairs)
    known.push_back({p.key, p.trigger, p.a, p.b, p.a->id, p.b->id, p.a->collider, p.b->collider, BodyObjectOf(*p.a),
                     BodyObjectOf(*p.b)});
  // Triggers first, then collisions; within each, pair order.
  std::stable_sort(out.begin(), out.end(), [](const Event& x, const Event& y) { return x.trigger > y.trigger; });
}

namespace {

// Components that may hear of it: active, enabled and not on their way out.
bool Listens(const Behaviour& b) { return b.isActiveAndEnabled() && !b.destroying(); }

void CollectReceivers(GameObject& go, std::vector<Ref<Behaviour>>& out) {
  for (auto& comp : go.components())
    if (Listens(*comp)) out.emplace_back(comp.get());
}

}  // namespace

void Impl::DeliverSide(const Event& e, bool sideA) {
  Collider* self = sideA ? e.a.get() : e.b.get();
  Collider* other = sideA ? e.b.get() : e.a.get();
  if (!self || !other) return;
  std::vector<Ref<Behaviour>> receivers;
  GameObject& own = self->gameObject();
  CollectReceivers(own, receivers);
  if (GameObject* bodyObject = sideA ? e.bodyA.get() : e.bodyB.get(); bodyObject && bodyObject != &own)
    CollectReceivers(*bodyObject, receivers);
  if (receivers.empty()) return;

  if (e.trigger) {
    for (auto& r : receivers) {
      Behaviour* b = r.get();
      if (!b || !Listens(*b) || !e.a || !e.b) continue;
      switch (e.phase) {
        case Phase::Enter: b->OnTriggerEnter(*other); break;
        case Phase::Stay: b->OnTriggerStay(*other); break;
        case Phase::Exit: b->OnTriggerExit(*other); break;
      }
    }
    return;
  }

  Collision c;
  c.collider = other;
  c.rigidbody = other->attachedRigidbody();
  c.relativeVelocity = V3(sideA ? e.velB - e.velA : e.velA - e.velB);
  c.contacts.reserve(e.contacts.size());
  for (const RawContact& rc : e.contacts)
    c.contacts.push_back({V3(rc.point), V3(sideA ? rc.normal : -rc.normal), rc.separation, self, other});
  for (auto& r : receivers) {
    Behaviour* b = r.get();
    if (!b || !Listens(*b) || !e.a || !e.b) continue;
    c.rigidbody = other->attachedRigidbody();
    switch (e.phase) {
      case Phase::Enter: b->OnCollisionEnter(c); break;
      case Phase::Stay: b->OnCollisionStay(c); break;
      case Phase::Exit: b->OnCollisionExit(c); break;
    }
  }
}

void Impl::Deliver(const Event& e) {
  DeliverSide(e, true);
  DeliverSide(e, false);
}

// ---- the step --------------------------------------------------------------------------------

void Impl::PickUpMoves(float dt) {
  // Colliders that must find their body again (re-parented, rescaled): handled after the
  // loops, which they would otherwise disturb.
  std::vector<ColliderProxy*> moving;
  for (ColliderProxy* p : statics) {
    GameObject& go = p->collider->gameObject();
    const Transform& t = go.transform();
    if (t.version() != p->seenVersion) {
      p->seenVersion = t.version();
      if (!SameScale(Abs(t.lossyScale()), p->scale) || FindBody(*p->collider)) {
        moving.push_back(p);
        continue;
      }
      p->object->setWorldTransform(WorldPoseOf(*p));
      dynamics.updateSingleAabb(p->object.get());
    }
    if (LayerOf(go) != p->layer) {
      p->layer = LayerOf(go);
      Readd(*p->object);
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
    // A collider that moved on the body takes its new place; one moved off it (re-parented)
    // goes to its new body.
    auto movedOnBody = [&](ColliderProxy& p) {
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
      if (int l = LayerOf(p->collider->gameObject()); l != p->layer) {
        p->layer = l;
        Readd(*p->object);
      }
    }
    for (WheelCollider* w : b.wheels) {
      ColliderProxy* p = w->proxy_;
      movedOnBody(*p);
      p->layer = LayerOf(p->collider->gameObject());
    }
    if (reshaped) RebuildCompound(b);
    if (placed) PlaceTriggers(b);
    if (int l = LayerOf(b.rb->gameObject()); l != b.layer) {
      b.layer = l;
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
}

// ---- queries ---------------------------------------------------------------------------------

namespace {

// The nearest hit along one ray. Boxes and spheres are met exactly here (Bullet's general ray
// test loses precision on large boxes, such as a ground slab); other shapes go to Bullet.
struct NearestRay : btBroadphaseRayCallback {
  NearestRay(const Impl& i, const RayFilter& f, const btVector3& a, const btVector3& b)
      : impl(i), filter(f), from(a), to(b), delta(b - a) {
    btVector3 dir = delta.normalized();
    for (int k = 0; k < 3; ++k) {
      m_rayDirectionInverse[k] = dir[k] == 0 ? BT_LARGE_FLOAT : 1 / dir[k];
      m_signs[k] = m_rayDirectionInverse[k] < 0;
    }
    m_lambda_max = dir.dot(delta);
  }
  const Impl& impl;
  const RayFilter& filter;
  const btVector3 from, to, delta;
  float best = 1;
  ColliderProxy* hit = nullptr;
  btVector3 normal{0, 0, 0};

  bool Passes(const ColliderProxy& p) const {
    if (p.trigger && !filter.triggers) return false;
    if (filter.ignore && p.body == filter.ignore) return false;
    const int layer = Impl::LayerOf(p.collider->gameObject());
    if (!((static_cast<uint32_t>(filter.layerMask) >> layer) & 1u)) return false;
    if (filter.meetsLayer >= 0 && !((impl.meets[filter.meetsLayer] >> layer) & 1u)) return false;
    return true;
  }

  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (BodyProxy* b = BodyOf(o)) {
      if (b == filter.ignore || !b->compound) return true;
      const btTransform& world = o->getWorldTransform();
      for (int i = 0; i < b->compound->getNumChildShapes(); ++i)
        if (ColliderProxy* p = b->solids[static_cast<size_t>(i)]; Passes(*p))
          Test(o, b->compound->getChildShape(i), world * b->compound->getChildTransform(i), p);
    } else if (ColliderProxy* p = ColliderObjectOf(o); p && Passes(*p)) {
      Test(o, o->getCollisionShape(), o->getWorldTransform(), p);
    }
    return true;
  }

  void Test(btCollisionObject* o, const btCollisionShape* shape, const btTransform& t, ColliderProxy* p) {
    float f;
    btVector3 n;
    switch (shape->getShapeType()) {
      case BOX_SHAPE_PROXYTYPE:
        if (!Box(static_cast<const btBoxShape&>(*shape).getHalfExtentsWithMargin(), t, f, n)) return;
        break;
      case SPHERE_SHAPE_PROXYTYPE:
        if (!Sphere(static_cast<const btSphereShape&>(*shape).getRadius(), t.getOrigin(), f, n)) return;
        break;
      default: {
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        cb.m_closestHitFraction = best;
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                        btTransform(btQuaternion::getIdentity(), to), o, shape, t, cb);
        if (!cb.hasHit()) return;
        f = cb.m_closestHitFraction;
        n = cb.m_hitNormalWorld;
        // A ray that starts inside a convex shape is met at once with no normal: not a hit.
        if (f <= 0 && n.length2() < 1e-12f) return;
        if (n.length2() > 0) n.normalize();
      }
    }
    if (f < best) {
      best = f;
      hit = p;
      normal = n;
    }
  }

  // Slabs: the ray enters the box where it has crossed all three pairs of faces.
  bool Box(const btVector3& half, const btTransform& t, float& f, btVector3& n) const {
    const btTransform inv = t.inverse();
    const btVector3 a = inv(from), d = inv.getBasis() * delta;
    float enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
    int axis = -1;
    for (int k = 0; k < 3; ++k) {
      if (std::fabs(d[k]) < 1e-12f) {
        if (a[k] < -half[k] || a[k] > half[k]) return false;
        continue;
      }
      float t0 = (-half[k] - a[k]) / d[k], t1 = (half[k] - a[k]) / d[k];
      if (t0 > t1) std::swap(t0, t1);
      if (t0 > enter) {
        enter = t0;
        axis = k;
      }
      leave = std::min(leave, t1);
    }
    if (axis < 0 || enter > leave || enter < 0 || enter > 1) return false;  // enter < 0: starts inside
    btVector3 local(0, 0, 0);
    local[axis] = d[axis] > 0 ? -1.0f : 1.0f;
    f = enter;
    n = t.getBasis() * local;
    return true;
  }

  bool Sphere(float r, const btVector3& c, float& f, btVector3& n) const {
    const btVector3 m = from - c;
    const float a = delta.dot(delta), b = m.dot(delta), k = m.dot(m) - r * r;
    if (k < 0) return false;  // starts inside
    const float disc = b * b - a * k;
    if (disc < 0 || b > 0) return false;
    f = (-b - std::sqrt(disc)) / a;
    if (f > 1) return false;
    n = (m + delta * f) / r;
    return true;
  }
};

}  // namespace

bool Impl::CastRay(const btVector3& from, const btVector3& to, const RayFilter& f, RayResult& out) const {
  NearestRay cb(*this, f, from, to);
  const_cast<btDbvtBroadphase&>(broadphase).rayTest(from, to, cb);
  if (!cb.hit) return false;
  out.collider = cb.hit;
  out.fraction = cb.best;
  out.point = from.lerp(to, cb.best);
  out.normal = cb.normal;
  return true;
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

std::optional<RaycastHit> Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, int layerMask,
                                           QueryTriggers triggers) {
  Vec3 d = direction.Normalized();
  if (d.SqrMagnitude() == 0 || !(maxDistance > 0)) return std::nullopt;
  float length = std::min(maxDistance, kMaxRayLength);
  RayFilter f;
  f.layerMask = layerMask;
  f.triggers = triggers == QueryTriggers::Collide;
  RayResult r;
  btVector3 from = Bt(origin), to = Bt(origin + d * length);
  if (!impl_->CastRay(from, to, f, r)) return std::nullopt;
  RaycastHit hit;
  hit.collider = r.collider->collider;
  hit.rigidbody = r.collider->body ? r.collider->body->rb : nullptr;
  hit.point = V3(r.point);
  hit.normal = V3(r.normal);
  hit.distance = r.fraction * length;
  return hit;
}

bool Physics::GetIgnoreLayerCollision(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return !((impl_->meets[a] >> b) & 1u);
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  if (ignore) {
    impl_->meets[a] &= ~(1u << b);
    impl_->meets[b] &= ~(1u << a);
  } else {
    impl_->meets[a] |= 1u << b;
    impl_->meets[b] |= 1u << a;
  }
  // Pairs already found were filtered under the old matrix.
  for (auto& c : impl_->colliders)
    if (c->object) impl_->Readd(*c->object);
  for (auto& bp : impl_->bodies)
    if (bp->inWorld) impl_->Readd(*bp->body);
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

int Physics::bodyCount() const { return static_cast<int>(impl_->bodies.size()); }

int Physics::colliderCount() const { return static_cast<int>(impl_->colliders.size()); }

void Physics::Add(Collider& c) { impl_->AddCollider(c); }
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
