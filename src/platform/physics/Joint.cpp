/*
 * Turns joint components into Bullet constraints and keeps them matched to the bodies they hold.
 * Enabling a joint only registers a proxy; SyncJoints, run in each step after moves are picked up
 * and before Bullet simulates, has the joint's Make build the constraint once the bodies it needs
 * are in the world. A changed body or centre of mass drops the constraint and makes it anew, while
 * the proxy keeps the frame on the other body.
 */
#include "platform/physics/Joint.h"

#include <algorithm>

#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsImpl.h"

namespace dw {

using namespace physics_detail;

Physics& Joint::physics() const { return world().service<Physics>(); }

void Joint::OnEnable() { physics().Add(*this); }

void Joint::OnDisable() { physics().Remove(*this); }

bool Joint::holding() const { return proxy_ && proxy_->constraint; }

std::unique_ptr<btTypedConstraint> HingeJoint::Make(btRigidBody& a, btRigidBody& b, const btTransform& inA,
                                                    const btTransform& inB) const {
  auto h = std::make_unique<btHingeConstraint>(a, b, inA, inB, false);
  if (useLimits) h->setLimit(lowerLimit * Mathf::Deg2Rad, upperLimit * Mathf::Deg2Rad);
  return h;
}

std::unique_ptr<btTypedConstraint> BallJoint::Make(btRigidBody& a, btRigidBody& b, const btTransform& inA,
                                                   const btTransform& inB) const {
  // With both limits off only the anchor matters, so the frames' rotations are left out.
  if (swingLimit <= 0 && twistLimit <= 0)
    return std::make_unique<btPoint2PointConstraint>(a, b, inA.getOrigin(), inB.getOrigin());
  auto c = std::make_unique<btConeTwistConstraint>(a, b, inA, inB);
  // A limit of 0 becomes pi, a half turn each way, so one motion stays free while the other is
  // limited; 75 degrees becomes about 1.309 rad.
  auto span = [](float degrees) { return degrees > 0 ? degrees * Mathf::Deg2Rad : SIMD_PI; };
  c->setLimit(span(swingLimit), span(swingLimit), span(twistLimit));
  return c;
}

DW_COMPONENT(HingeJoint)
DW_COMPONENT(BallJoint)

namespace physics_detail {

void Impl::AddJoint(Joint& j) {
  auto p = std::make_unique<JointProxy>();
  p->joint = &j;
  j.proxy_ = p.get();
  joints.push_back(std::move(p));
}

void Impl::RemoveJoint(Joint& j) {
  JointProxy* p = j.proxy_;
  if (!p) return;
  DropConstraint(*p);
  j.proxy_ = nullptr;
  std::erase_if(joints, [&](auto& u) { return u.get() == p; });
}

// The world holds a bare pointer, so the constraint leaves it before being destroyed. `framed` and
// `frameInB` are kept, which lets SyncJoints join the bodies again at the same place.
void Impl::DropConstraint(JointProxy& j) {
  if (j.constraint) dynamics.removeConstraint(j.constraint.get());
  j.constraint.reset();
  j.a = j.b = nullptr;
}

void Impl::DropConstraintsOf(const BodyProxy& b) {
  for (auto& j : joints)
    if (j->a == &b || j->b == &b) DropConstraint(*j);
}

void Impl::SyncJoints() {
  for (auto& jp : joints) {
    JointProxy& j = *jp;
    Joint& joint = *j.joint;
    Rigidbody* own = joint.gameObject().GetComponent<Rigidbody>();
    BodyProxy* a = own ? own->proxy_ : nullptr;
    Rigidbody* other = joint.connectedBody.get();
    BodyProxy* b = other ? other->proxy_ : nullptr;
    // A connected body that is set but not simulated must not fall through to the null `b` below,
    // which would pin the joint to the world.
    if (!a || a == b || (other && !b) || !a->inWorld || (b && !b->inWorld)) {
      DropConstraint(j);
      continue;
    }
    if (j.constraint && j.a == a && j.b == b && j.comA == a->com && (!b || j.comB == b->com)) continue;
    DropConstraint(j);

    // The frame at the anchor with the kind's own axis turned onto `axis`, in the object frame.
    btVector3 local(0, 0, 0);
    local[joint.localAxis()] = 1;
    const Vec3 axis = joint.axis.SqrMagnitude() > 0 ? joint.axis.Normalized() : Vec3{1, 0, 0};
    const btTransform atAnchor(shortestArcQuat(local, Bt(axis)), Bt(joint.anchor));
    if (!j.framed) {
      // Where the anchor is now, seen from the other body (or the world): kept from then on.
      const btTransform worldAnchor = a->ObjectPose() * atAnchor;
      j.frameInB = b ? b->ObjectPose().inverseTimes(worldAnchor) : worldAnchor;
      j.framed = true;
    }
    // Bullet's frames are the bodies' centre-of-mass frames: body pose = object pose * T(com).
    const btTransform inA = Translation(-a->com) * atAnchor;
    // With the anchor at z 3.1 and the centre of mass at z 0.5, the body's frame has it at z 2.6.
    // The world has no such shift.
    const btTransform inB = b ? Translation(-b->com) * j.frameInB : j.frameInB;
    j.constraint = joint.Make(*a->body, b ? *b->body : btTypedConstraint::getFixedBody(), inA, inB);
    dynamics.addConstraint(j.constraint.get(), true);  // the two bodies do not collide
    a->body->activate(true);
    if (b) b->body->activate(true);
    j.a = a;
    j.b = b;
    j.comA = a->com;
    j.comB = b ? b->com : Vec3{};
  }
}

}  // namespace physics_detail

}  // namespace dw
