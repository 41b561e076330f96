/*
 * Settings live in the component's own fields and are written whether or not a Bullet body exists,
 * while motion is read from and written to that body through proxy_. With proxy_ null, velocity
 * and spin go to pending fields, poses come from the transform, and forces and torques are
 * dropped. With it set, changes to mass, gravity, the kinematic flag or the centre of mass are
 * stored first and then passed to the Physics service. Calls that push a dynamic body end by
 * waking it.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsInternal.h"

namespace dw {

using physics_detail::Bt;
using physics_detail::Q4;
using physics_detail::V3;

Physics& Rigidbody::physics() const { return world().service<Physics>(); }

void Rigidbody::OnEnable() { physics().Add(*this); }

// Leaving never makes a physics world: one that was never made holds nothing to remove, and
// making it now (while a failed load or the world's end tears objects down) could throw.
void Rigidbody::OnDisable() {
  if (Physics* p = world().findService<Physics>()) p->Remove(*this);
}

void Rigidbody::SetMass(float kg) {
  mass_ = kg;
  if (proxy_) physics().MassChanged(*this);
}

void Rigidbody::SetAngularDrag(float d) { angularDrag_ = d; }

void Rigidbody::SetUseGravity(bool on) {
  useGravity_ = on;
  if (proxy_) physics().MassChanged(*this);
}

void Rigidbody::SetKinematic(bool on) {
  isKinematic_ = on;
  if (proxy_) physics().KinematicChanged(*this);
}

Vec3 Rigidbody::velocity() const { return proxy_ ? V3(proxy_->body->getLinearVelocity()) : pendingVelocity_; }

// On a kinematic body in the world the value is dropped: it is neither applied nor kept as
// pending.
void Rigidbody::SetVelocity(Vec3 v) {
  if (!proxy_) {
    pendingVelocity_ = v;
  } else if (!proxy_->kinematic) {
    // Bullet's setter stores what it is given, so the per-axis factor is applied here; a factor of
    // 0 on y turns (3, 5, 0) into (3, 0, 0).
    proxy_->body->setLinearVelocity(Bt(v) * proxy_->body->getLinearFactor());
    proxy_->body->activate(true);
  }
}

Vec3 Rigidbody::angularVelocity() const {
  return proxy_ ? V3(proxy_->body->getAngularVelocity()) : pendingAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
  if (!proxy_) {
    pendingAngularVelocity_ = w;
  } else if (!proxy_->kinematic) {
    proxy_->body->setAngularVelocity(Bt(w) * proxy_->body->getAngularFactor());
    proxy_->body->activate(true);
  }
}

Vec3 Rigidbody::centerOfMass() const {
  if (proxy_) return proxy_->com;
  return hasCustomCenterOfMass_ ? customCenterOfMass_ : Vec3{};
}

void Rigidbody::SetCenterOfMass(Vec3 local) {
  // The flag is tested too, so a first call with a value equal to the stored one still marks the
  // centre as custom.
  if (hasCustomCenterOfMass_ && customCenterOfMass_ == local && (!proxy_ || proxy_->com == local)) return;
  customCenterOfMass_ = local;
  hasCustomCenterOfMass_ = true;
  if (proxy_) physics().CenterOfMassChanged(*this);
}

Vec3 Rigidbody::worldCenterOfMass() const {
  if (proxy_) return V3(proxy_->body->getCenterOfMassPosition());
  // Scale is left out: an unrotated object at (0, 1, 0) with centre (0, 0.5, 0) gives (0, 1.5, 0).
  return transform().position() + transform().rotation() * centerOfMass();
}

Vec3 Rigidbody::position() const {
  return proxy_ ? V3(proxy_->ObjectPose().getOrigin()) : transform().position();
}

Quat Rigidbody::rotation() const {
  return proxy_ ? Q4(proxy_->ObjectPose().getRotation()) : transform().rotation();
}

void Rigidbody::AddForce(Vec3 f, ForceMode mode) {
  // A push of nothing leaves a sleeping body asleep (a car's air drag at a standstill would
  // otherwise keep every parked car awake).
  if (!proxy_ || proxy_->kinematic || f == Vec3{}) return;
  btRigidBody& rb = *proxy_->body;
  switch (mode) {
    case ForceMode::Force: rb.applyCentralForce(Bt(f)); break;
    case ForceMode::Acceleration: rb.applyCentralForce(Bt(f) * mass_); break;
    case ForceMode::Impulse: rb.applyCentralImpulse(Bt(f)); break;
    // Bullet scales forces and impulses by the linear factor itself, but not a velocity set
    // directly.
    case ForceMode::VelocityChange: rb.setLinearVelocity(rb.getLinearVelocity() + Bt(f) * rb.getLinearFactor()); break;
  }
  rb.activate(true);
}

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
  if (!proxy_ || proxy_->kinematic || torque == Vec3{}) return;
  btRigidBody& rb = *proxy_->body;
  const btVector3 t = Bt(torque);
  switch (mode) {
    case ForceMode::Force: rb.applyTorque(t); break;
    case ForceMode::Acceleration: {
      // The torque that gives this angular acceleration: I = R diag(local inertia) Rᵀ.
      const btMatrix3x3& R = rb.getWorldTransform().getBasis();
      // Inertia is diagonal only in the body's axes, so the vector is turned into them, scaled and
      // turned back. Unrotated, with inertia (1, 2, 3), asking for (0, 3, 0) applies a torque of
      // (0, 6, 0).
      rb.applyTorque(R * ((R.transpose() * t) * rb.getLocalInertia()));
      break;
    }
    case ForceMode::Impulse: rb.applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange: rb.setAngularVelocity(rb.getAngularVelocity() + t * rb.getAngularFactor()); break;
  }
  rb.activate(true);
}

void Rigidbody::MovePosition(Vec3 p) {
  if (proxy_ && proxy_->kinematic) {
    // The first move call fills in the other half from the current pose; a following MoveRotation
    // finds the target set and keeps this position.
    if (!proxy_->hasMoveTarget) proxy_->moveRotation = rotation();
    proxy_->movePosition = p;
    proxy_->hasMoveTarget = true;
  } else {
    transform().SetPosition(p);
  }
}

void Rigidbody::MoveRotation(Quat q) {
  if (proxy_ && proxy_->kinematic) {
    if (!proxy_->hasMoveTarget) proxy_->movePosition = position();
    proxy_->moveRotation = q;
    proxy_->hasMoveTarget = true;
  } else {
    transform().SetRotation(q);
  }
}

// False for a kinematic body or one outside the world.
bool Rigidbody::IsSleeping() const { return proxy_ && !proxy_->kinematic && !proxy_->body->isActive(); }

DW_COMPONENT(Rigidbody)

}  // namespace dw
