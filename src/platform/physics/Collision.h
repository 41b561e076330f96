#pragma once
// What the physics world hands to game code: contacts of a collision, ray-cast hits, and the
// small enumerations of the force and query calls. Everything here is a value that lives for
// one callback or one query; the pointers in it must not be kept across frames (keep a Ref).
#include <vector>

#include "platform/core/Math.h"

namespace dw {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

// One point where two colliders touch, seen from the side that receives the callback.
struct ContactPoint {
  Vec3 point;               // world position, midway between the two surfaces
  Vec3 normal;              // unit, from the other collider towards this one
  float separation = 0;     // m; negative while the colliders overlap
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// A collision between two colliders, seen from one side. Contacts come oldest first (points
// that persist keep their order from step to step), ties broken by position, so both sides
// and repeated runs list them alike.
struct Collision {
  // m/s; the other body's velocity minus this body's, both taken just before the step that
  // found the contact (a static side counts as still).
  Vec3 relativeVelocity;
  Collider* collider = nullptr;    // the other side's collider
  Rigidbody* rigidbody = nullptr;  // the other side's body; null for a static collider
  std::vector<ContactPoint> contacts;

  GameObject& gameObject() const;  // the other collider's object
  // The other body's transform, or the other collider's when it has no body.
  Transform& transform() const;
  int contactCount() const { return static_cast<int>(contacts.size()); }
  const ContactPoint& GetContact(int i) const { return contacts.at(static_cast<size_t>(i)); }
};

struct RaycastHit {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the hit collider's body, if it has one
  Vec3 point;                      // world
  Vec3 normal;                     // unit, world, facing the ray
  float distance = 0;              // m from the ray's origin
  Transform& transform() const;    // the hit collider's transform
};

enum class ForceMode {
  Force,           // N, spread over the coming fixed step (mass matters)
  Acceleration,    // m/s², spread over the coming fixed step (mass ignored)
  Impulse,         // N s, at once (mass matters)
  VelocityChange,  // m/s, at once (mass ignored)
};

// Whether ray casts report trigger colliders.
enum class QueryTriggers { Collide, Ignore };

// Axes a body may not move or turn along (Rigidbody::constraints), combined as bits.
enum RigidbodyConstraints : int {
  kFreezeNone = 0,
  kFreezePositionX = 2,
  kFreezePositionY = 4,
  kFreezePositionZ = 8,
  kFreezeRotationX = 16,
  kFreezeRotationY = 32,
  kFreezeRotationZ = 64,
  kFreezePosition = 14,
  kFreezeRotation = 112,
  kFreezeAll = 126,
};

}  // namespace dw
