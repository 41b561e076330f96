#pragma once
// A body the physics world moves. Its solid colliders — on its own object and on child objects
// that have no body of their own — form one compound shape; its wheel colliders push it.
//
// The centre of mass is the volume-weighted centre of those colliders (meshes by their bounds)
// until it is set, and it is recomputed whenever a collider changes unless it was set. Setting
// it never moves the object, and changing colliders (a mesh replaced, say) keeps the body's
// velocity and spin. Positions "local" to the body are in the frame of its object's position
// and rotation (its scale aside).
//
// Settings and velocities may be written while the object is inactive: they are kept and take
// effect when it becomes active. A body leaving the world (object switched off) forgets its
// velocity and spin; save them first if they matter. A body given a velocity, a force or an
// impulse wakes up.
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/physics/Collision.h"

namespace dw {

class Physics;
namespace physics_detail {
struct BodyProxy;
struct Impl;
}

class Rigidbody : public Behaviour {
 public:
  float mass() const { return mass_; }  // kg
  void SetMass(float kg);
  float drag() const { return drag_; }  // 1/s: v *= 1 / (1 + drag dt) each step
  float angularDrag() const { return angularDrag_; }  // 1/s, as drag for the spin
  void SetAngularDrag(float d);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool on);
  // A kinematic body is moved only by its transform (or MovePosition) and pushes dynamic
  // bodies without being pushed back.
  bool isKinematic() const { return isKinematic_; }
  void SetKinematic(bool on);
  int constraints() const { return constraints_; }  // RigidbodyConstraints bits

  Vec3 velocity() const;  // m/s, of the centre of mass
  void SetVelocity(Vec3 v);
  Vec3 angularVelocity() const;  // rad/s, world axes
  void SetAngularVelocity(Vec3 w);

  Vec3 centerOfMass() const;  // local
  void SetCenterOfMass(Vec3 local);
  Vec3 worldCenterOfMass() const;
  Vec3 position() const;  // the object's pose as the body has it
  Quat rotation() const;

  void AddForce(Vec3 f, ForceMode mode = ForceMode::Force);
  // A turning push about world axes: N m in Force mode (over the coming fixed step), N m s as
  // an Impulse; the Acceleration and VelocityChange modes leave the inertia out (rad/s², rad/s).
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);

  // A kinematic body is carried to the pose by the next step with the velocity that takes it
  // there, so that it shoves what it meets; a dynamic body is teleported.
  void MovePosition(Vec3 p);
  void MoveRotation(Quat q);

  bool IsSleeping() const;

  // In the world: enabled, object active.
  bool inWorld() const { return proxy_ != nullptr; }

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(auto& t) {
    t.field("mass", &Rigidbody::mass_)
        .field("drag", &Rigidbody::drag_)
        .field("angularDrag", &Rigidbody::angularDrag_)
        .field("useGravity", &Rigidbody::useGravity_)
        .field("isKinematic", &Rigidbody::isKinematic_)
        .field("constraints", &Rigidbody::constraints_);
  }

 private:
  friend class Physics;
  friend struct physics_detail::BodyProxy;
  friend struct physics_detail::Impl;
  Physics& physics() const;

  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  int constraints_ = kFreezeNone;

  // Kept while out of the world, handed to the body when it enters.
  Vec3 pendingVelocity_;
  Vec3 pendingAngularVelocity_;
  Vec3 customCenterOfMass_;
  bool hasCustomCenterOfMass_ = false;

  physics_detail::BodyProxy* proxy_ = nullptr;
};

}  // namespace dw
