#pragma once
// Bullet's side of the physics components; included by the physics .cpp files only.
//
// Every enabled collider has a ColliderProxy. A solid collider with a body is one child of the
// body's compound shape; a static solid collider and every trigger have a collision object of
// their own (a trigger on a body is carried along with it each step). Every enabled
// Rigidbody has a BodyProxy with its btRigidBody, whose frame is the centre of mass:
//   body pose = object pose * T(com),   compound child = T(-com) * (collider in body) * offset.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"

namespace dw {
class WheelCollider;
}

namespace dw::physics_detail {

inline btVector3 Bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 V3(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion Bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat Q4(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform Pose(Vec3 p, Quat q) { return btTransform(Bt(q.Normalized()), Bt(p)); }
inline btTransform Translation(Vec3 p) { return btTransform(btQuaternion::getIdentity(), Bt(p)); }

// What a Bullet collision object's user index says it stands for.
enum ObjectKind : int { kBodyObject = 1, kColliderObject = 2 };

struct BodyProxy;

struct ColliderProxy {
  Collider* collider = nullptr;
  // Places in Impl::colliders and Impl::statics, so that leaving costs the same however many
  // colliders the world holds (order there means nothing: ids order pairs and events).
  size_t slot = 0, staticSlot = 0;
  uint32_t id = 0;  // grows with every entry into the world: orders pairs and events
  BodyProxy* body = nullptr;
  std::unique_ptr<btCollisionShape> shape;  // null for wheels
  std::unique_ptr<btCollisionObject> object;  // static solids and triggers
  btTransform offset = btTransform::getIdentity();  // shape centre in the collider's object
  btTransform inBody = btTransform::getIdentity();  // collider's object in the body's object
  int child = -1;                                   // index in the body's compound
  unsigned seenVersion = 0;  // own objects: the transform version last picked up
  unsigned relVersion = 0;   // on a body: collider version minus body version when placed
  Vec3 scale = Vec3::One();  // lossy scale the shape was made for
  int layer = 0;
  bool trigger = false;
  bool wheel = false;
  bool onBody = false;  // on the body's own object: it moves and changes layer only with the body
};

struct BodyProxy {
  Rigidbody* rb = nullptr;
  size_t slot = 0;  // its place in Impl::bodies
  uint32_t id = 0;  // drawn with the colliders' ids: orders the pairs a body's solids make
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;  // null while the body has no solid collider
  std::vector<ColliderProxy*> solids;
  std::vector<ColliderProxy*> triggers;
  std::vector<WheelCollider*> wheels;
  Vec3 com;                     // local centre of mass in use
  unsigned writtenVersion = 0;  // the object's transform version after the last pose written
  Vec3 scale = Vec3::One();
  int layer = 0;
  bool kinematic = false;
  bool inWorld = false;
  // A kinematic MovePosition/MoveRotation waiting for the next step.
  bool hasMoveTarget = false;
  Vec3 movePosition;
  Quat moveRotation;
  Vec3 preStepVelocity;  // m/s, just before the last step
  bool placed = false;   // moved by game code (transform or move target) in this step
  bool resting = false;  // a kinematic body put to sleep with its triggers (Impl::RestIdleKinematics)

  btTransform ObjectPose() const { return body->getWorldTransform() * Translation(-com); }
};

// Volume (m³) of a shape and the centre of that volume in the shape's frame. Hulls count by
// their bounding box: close enough to place a centre of mass, and cheap.
float ShapeVolume(const btCollisionShape& s, btVector3& centroid);

// What a Bullet collision object stands for: a body's compound, or a collider's own object.
inline BodyProxy* BodyOf(const btCollisionObject* o) {
  return o->getUserIndex() == kBodyObject ? static_cast<BodyProxy*>(o->getUserPointer()) : nullptr;
}
inline ColliderProxy* ColliderObjectOf(const btCollisionObject* o) {
  return o->getUserIndex() == kColliderObject ? static_cast<ColliderProxy*>(o->getUserPointer()) : nullptr;
}

}  // namespace dw::physics_detail
