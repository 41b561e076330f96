#pragma once
// The physics world's state behind Physics; included by the physics .cpp files only.
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/physics/FacedShapes.h"
#include "platform/physics/PhysicsInternal.h"

namespace dw {
class World;
class GameObject;
class Joint;
}  // namespace dw

namespace dw::physics_detail {

struct Impl;

// Asks the world whether two broadphase objects may form a pair (Impl::Meets).
struct PairFilter : btOverlapFilterCallback {
  const Impl* impl = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

struct RayFilter {
  int layerMask = -1;
  bool triggers = true;
  const BodyProxy* ignore = nullptr;  // this body's colliders are not hit
  int meetsLayer = -1;  // when set, only colliders whose layer meets this one in the matrix
};

struct RayResult {
  ColliderProxy* collider = nullptr;
  btVector3 point;
  btVector3 normal;
  float fraction = 1;
};

// One of the rays a car's wheels cast together (Impl::CastRays).
struct RayCast {
  btVector3 from, to;
  RayFilter filter;
  RayResult result;
  bool hit = false;
};

struct RawContact {
  btVector3 point;
  btVector3 normal;  // towards the pair's `a`
  float separation;
  int life;
  // The colliders that touch here, on the pair's `a` and `b` sides. Components are freed only
  // at the end of the frame, so these stay valid through the step's callbacks.
  Collider* ca;
  Collider* cb;
};

// Two sides touching in the step just taken; a has the lower id. A side is a trigger or a
// collider without a body, or, for solid contacts, a whole body: the boxes of one car meet
// another body as one pair, with the contacts of all of them, so one hit is one event.
// a and b are the colliders of the first contact, which stand for their sides.
struct Pair {
  uint64_t key;
  ColliderProxy* a;
  ColliderProxy* b;
  bool trigger;
  std::vector<RawContact> contacts;
};

// A pair as last seen, for the Exit when it ends.
struct KnownPair {
  uint64_t key;
  bool trigger;
  ColliderProxy* a;  // null once it has left the bookkeeping
  ColliderProxy* b;
  uint32_t idA, idB;
  Ref<Collider> ca, cb;
  Ref<GameObject> bodyA, bodyB;
};

enum class Phase { Enter, Stay, Exit };

struct Event {
  Phase phase = Phase::Enter;
  bool trigger = false;
  uint32_t idA = 0, idB = 0;
  Ref<Collider> a, b;
  Ref<GameObject> bodyA, bodyB;  // the bodies' objects, when the colliders have bodies
  btVector3 velA{0, 0, 0}, velB{0, 0, 0};
  std::vector<RawContact> contacts;
};

// A joint's constraint and what it was made for: rebuilt when a body or centre of mass changes.
struct JointProxy {
  Joint* joint = nullptr;
  std::unique_ptr<btTypedConstraint> constraint;
  BodyProxy* a = nullptr;
  BodyProxy* b = nullptr;  // null: the world
  Vec3 comA, comB;
  bool framed = false;  // frameInB is set: the joint held once
  btTransform frameInB;  // the anchor on the other body, in its object frame (or the world)
};

// The wheel colliders of one body, stepped before Bullet (WheelCollider.cpp).
struct WheelSolver {
  static void Step(struct Impl& impl, BodyProxy& body, float dt);
};

// Bullet's world, with two of its walks over every collision object each step (refreshing the
// bounds of the active ones, saving the kinematic bodies' motion) walking only the bodies and
// the triggers on them instead: a static collider never wakes (Bullet wakes no static object,
// and ours are put to sleep when made), and one moved by hand has its bounds refreshed then
// (PickUpMoves), so a city's thousands of sleeping statics and checkpoints are left alone. The
// active ones are taken in Bullet's own order, so the broadphase hears of them as before.
struct DynamicsWorld : btDiscreteDynamicsWorld {
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void updateAabbs() override;
  void saveKinematicState(btScalar timeStep) override;

  std::vector<btCollisionObject*> bodyTriggers;  // the collision objects of triggers on bodies
  std::vector<btCollisionObject*> movable;       // updateAabbs', kept between steps
};

struct Impl {
  explicit Impl(World& w);
  ~Impl();

  World& world;
  btDefaultCollisionConfiguration config;
  std::unique_ptr<FacedHullPairs> hullPairs;  // hulls clip whole patches but between moving hulls
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  DynamicsWorld dynamics;
  std::unique_ptr<PairFilter> filter;
  btEmptyShape emptyShape;

  uint32_t meets[32];  // bit b of meets[a]: layers a and b meet
  std::vector<std::string> layerNames;

  std::vector<std::unique_ptr<ColliderProxy>> colliders;  // in the order they entered
  std::vector<ColliderProxy*> statics;                   // own objects without a body
  std::vector<std::unique_ptr<BodyProxy>> bodies;
  uint32_t nextId = 1;

  std::vector<Pair> pairs;
  std::unordered_map<uint64_t, size_t> pairIndex;
  std::vector<KnownPair> known;      // sorted by key
  std::vector<Event> pendingExits;  // overlaps ended by a collider leaving the world
  std::vector<std::unique_ptr<btCollisionShape>> retired;  // shapes a compound may still name
  std::vector<std::unique_ptr<JointProxy>> joints;

  void LoadLayers();
  static int LayerOf(const GameObject& go);
  bool Meets(const btCollisionObject* a, const btCollisionObject* b) const;

  BodyProxy* FindBody(const Collider& c) const;
  btTransform InBody(const ColliderProxy& p) const;
  btTransform WorldPoseOf(const ColliderProxy& p) const;
  void MakeShape(ColliderProxy& p);
  void Attach(ColliderProxy& p, BodyProxy* body, bool rebuild);
  void Detach(ColliderProxy& p, bool rebuild);
  void RebuildCompound(BodyProxy& b);
  void UpdateMassProps(BodyProxy& b);
  void PlaceTriggers(BodyProxy& b);
  void Readd(btCollisionObject& o);

  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void RebuildCollider(Collider& c);
  void AddBody(Rigidbody& r);
  void RemoveBody(Rigidbody& r);
  void SetKinematic(BodyProxy& b, bool on);

  void EndPairs(ColliderProxy& p);
  void GatherPairs();
  void DiffPairs(std::vector<Event>& out);
  void Deliver(const Event& e);
  void DeliverSide(const Event& e, bool sideA);

  void AddJoint(Joint& j);
  void RemoveJoint(Joint& j);
  void DropConstraint(JointProxy& j);
  void DropConstraintsOf(const BodyProxy& b);
  void SyncJoints();

  void PickUpMoves(float dt);
  void RestIdleKinematics();
  void WakeTriggers(BodyProxy& b);
  void WakeRestingTriggersAt(const btCollisionObject& o);
  void WriteBack();
  void Step(float dt);

  bool CastRay(const btVector3& from, const btVector3& to, const RayFilter& f, RayResult& out) const;
  // Rays cast side by side, as a car's wheels are: one walk of the broadphase over the box
  // round them all. Each ray meets the same objects in the same order as CastRay would make
  // it meet them, so each finds the same nearest hit.
  void CastRays(std::span<RayCast> rays);
  std::vector<const btDbvtNode*> rayWalk;  // CastRays' stack, kept between calls
  std::vector<RayCast> wheelRays;         // one body's wheel rays, kept between steps
  std::vector<Ref<Behaviour>> receiverBuffer;  // DeliverSide's, kept between events
  std::vector<ContactPoint> contactBuffer;
};

}  // namespace dw::physics_detail
