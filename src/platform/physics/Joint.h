#pragma once
// Joints hold the body on their object to another body, or to the world, at an anchor: a
// trailer's hitch, a barrier's hinge, a swinging sign. Bullet's constraints do the work.
//
//   { "type": "BallJoint", "connectedBody": "#truck", "anchor": [0, 0.6, 3.1],
//     "axis": [0, 0, 1], "swingLimit": 75, "twistLimit": 25 }
//   { "type": "HingeJoint", "anchor": [0.9, 0, 0], "axis": [0, 1, 0],
//     "useLimits": true, "lowerLimit": -90, "upperLimit": 0 }
//
// The anchor is where the two meet, in metres in the joint's object frame (position and
// rotation; scale aside), and `axis` a direction in that frame. Where the anchor sits on the
// other body is taken when the joint is switched on and first holds (the next fixed step), from
// the poses then: place the two bodies as they should hang together, then switch the joint on.
// The two bodies of a joint do not collide with each other.
//
// A joint holds while it is enabled and both bodies are in the world; when either body leaves
// and comes back, or changes its centre of mass, it holds again at the same place on each.
#include <memory>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

class btRigidBody;
class btTransform;
class btTypedConstraint;

namespace dw {

class Physics;
class Rigidbody;
namespace physics_detail {
struct Impl;
struct JointProxy;
}  // namespace physics_detail

class Joint : public Behaviour {
 public:
  Ref<Rigidbody> connectedBody;  // null: held to the world where the anchor is
  Vec3 anchor;                   // m, in this object's frame
  Vec3 axis = {1, 0, 0};         // in this object's frame; see each kind

  // True while the constraint is in the world.
  bool holding() const;

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(auto& t) {
    t.field("connectedBody", &Joint::connectedBody).field("anchor", &Joint::anchor).field("axis", &Joint::axis);
  }

 protected:
  // `a` is this object's body, `b` the other one (Bullet's fixed body for the world); the
  // frames sit at the anchor with `localAxis` turned onto `axis`, in each body's frame.
  virtual std::unique_ptr<btTypedConstraint> Make(btRigidBody& a, btRigidBody& b, const btTransform& inA,
                                                  const btTransform& inB) const = 0;
  // Which axis of the frames Make's constraint treats as the joint's axis (0 x, 1 y, 2 z).
  virtual int localAxis() const = 0;
  Physics& physics() const;

 private:
  friend class Physics;
  friend struct physics_detail::Impl;
  physics_detail::JointProxy* proxy_ = nullptr;
};

// Turns about `axis` only; with limits, between lowerLimit and upperLimit degrees from where
// it first held.
class HingeJoint : public Joint {
 public:
  bool useLimits = false;
  float lowerLimit = 0;  // degrees
  float upperLimit = 0;  // degrees

  static void Reflect(auto& t) {
    Joint::Reflect(t);
    t.field("useLimits", &HingeJoint::useLimits)
        .field("lowerLimit", &HingeJoint::lowerLimit)
        .field("upperLimit", &HingeJoint::upperLimit);
  }

 protected:
  std::unique_ptr<btTypedConstraint> Make(btRigidBody& a, btRigidBody& b, const btTransform& inA,
                                          const btTransform& inB) const override;
  int localAxis() const override { return 2; }
};

// Turns every way about the anchor. `axis` is the twist axis (along a trailer's drawbar, say):
// swingLimit is the most it may tilt away from where it first held, in degrees each way, and
// twistLimit how far it may roll about it. A limit of 0 leaves that motion free.
class BallJoint : public Joint {
 public:
  float swingLimit = 0;  // degrees
  float twistLimit = 0;  // degrees

  static void Reflect(auto& t) {
    Joint::Reflect(t);
    t.field("swingLimit", &BallJoint::swingLimit).field("twistLimit", &BallJoint::twistLimit);
  }

 protected:
  std::unique_ptr<btTypedConstraint> Make(btRigidBody& a, btRigidBody& b, const btTransform& inA,
                                          const btTransform& inB) const override;
  int localAxis() const override { return 0; }
};

}  // namespace dw
