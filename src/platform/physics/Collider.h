#pragma once
// Collision shapes. A collider belongs to the nearest body on its object or above it; with
// none it is static. Sizes are in the object's local units: the object's scale applies
// (spheres and capsule radii take the largest scale of their axes).
//
// A trigger collider does not push: it reports overlaps (OnTriggerEnter/Stay/Exit) and is
// seen by ray casts unless they ask otherwise. Trigger or not, a collider takes part only while
// it is enabled and its object is active; see Physics.h for what happens to its overlaps.
#include <cstdint>
#include <memory>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

class btCollisionShape;

namespace dw {

class Physics;
class Rigidbody;
namespace physics_detail {
struct ColliderProxy;
struct Impl;
struct WheelSolver;
}  // namespace physics_detail

class Collider : public Behaviour {
 public:
  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool on);
  // The body this collider moves with, if any (valid while it is in the world).
  Rigidbody* attachedRigidbody() const;
  bool inWorld() const { return proxy_ != nullptr; }

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(auto& t) { t.field("isTrigger", &Collider::isTrigger_); }

 protected:
  // The shape at the given lossy scale (absolute values), with its centre offset (local,
  // scaled) in `offset`; onBody asks for a shape that may move. Null for colliders without a
  // shape (wheels).
  virtual std::unique_ptr<btCollisionShape> MakeShape(Vec3 scale, Vec3& offset, bool onBody) const = 0;
  // Call after changing a field the shape is made from.
  void ShapeChanged();
  Physics& physics() const;

  bool isTrigger_ = false;

 private:
  friend class Physics;
  friend struct physics_detail::Impl;
  friend struct physics_detail::WheelSolver;
  physics_detail::ColliderProxy* proxy_ = nullptr;
};

class BoxCollider : public Collider {
 public:
  Vec3 center() const { return center_; }
  void SetCenter(Vec3 c);
  Vec3 size() const { return size_; }  // full edge lengths
  void SetSize(Vec3 s);

  static void Reflect(auto& t) {
    Collider::Reflect(t);
    t.field("center", &BoxCollider::center_).field("size", &BoxCollider::size_);
  }

 protected:
  std::unique_ptr<btCollisionShape> MakeShape(Vec3 scale, Vec3& offset, bool onBody) const override;

 private:
  Vec3 center_;
  Vec3 size_ = Vec3::One();
};

class SphereCollider : public Collider {
 public:
  Vec3 center() const { return center_; }
  void SetCenter(Vec3 c);
  float radius() const { return radius_; }
  void SetRadius(float r);

  static void Reflect(auto& t) {
    Collider::Reflect(t);
    t.field("center", &SphereCollider::center_).field("radius", &SphereCollider::radius_);
  }

 protected:
  std::unique_ptr<btCollisionShape> MakeShape(Vec3 scale, Vec3& offset, bool onBody) const override;

 private:
  Vec3 center_;
  float radius_ = 0.5f;
};

// A cylinder with half-sphere ends; height is end to end, caps included.
class CapsuleCollider : public Collider {
 public:
  Vec3 center() const { return center_; }
  void SetCenter(Vec3 c);
  float radius() const { return radius_; }
  void SetRadius(float r);
  float height() const { return height_; }
  int direction() const { return direction_; }  // axis: 0 x, 1 y, 2 z

  static void Reflect(auto& t) {
    Collider::Reflect(t);
    t.field("center", &CapsuleCollider::center_)
        .field("radius", &CapsuleCollider::radius_)
        .field("height", &CapsuleCollider::height_)
        .field("direction", &CapsuleCollider::direction_);
  }

 protected:
  std::unique_ptr<btCollisionShape> MakeShape(Vec3 scale, Vec3& offset, bool onBody) const override;

 private:
  Vec3 center_;
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

}  // namespace dw
