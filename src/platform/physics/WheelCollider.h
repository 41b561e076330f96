#pragma once
// A ray-cast wheel: it pushes the body it belongs to (the nearest Rigidbody at or above it)
// with a suspension and a tyre, and spins a wheel of its own mass.
//
// Geometry. The suspension runs along the object's local down axis from `center`: fully
// compressed, the wheel's centre sits at `center`; fully extended, suspensionDistance below it.
// A ray of suspensionDistance + radius finds the ground (solid colliders only, never the
// wheel's own body, filtered by the layer matrix with the wheel's layer). Scale does not apply.
//
// Suspension. With compression c (m, 0 = fully extended) and its rate c' (m/s):
//   F = spring (c - targetPosition * suspensionDistance) + damper c',  never below 0,
// along the suspension axis, at forceAppPointDistance above the contact point; the ground's
// body, if dynamic, gets the opposite push. The damper never more than stops the compression
// within the step, and a wheel pressed beyond its travel stops the body dead there.
//
// Tyre. Slip is measured as contact slip speed (m/s): forward, the ground speed along the
// wheel's heading minus the rim speed (negative while the wheel spins up, positive while it
// locks); sideways, the ground speed across it. A friction curve turns the slip of the last
// step into grip, and grip into a force limit:
//   limit (N) = curve(|slip|) / 300 * F,
// so a curve value of 300 is a friction coefficient of 1: the tyre can push as hard as the load
// on it. With the values the game's cars use (extremum 300 at slip 1, asymptote 150 at slip 2)
// a 1,500 kg car corners at about 0.8 g and, once sliding faster than 2 m/s, holds 0.5 g; the
// floors of 100/50 give at most 0.33/0.17 g, where it slides; the standing values 2500/1250
// (8.3/4.2 g) pin a parked car wherever its brakes or its sideways grip can act.
// Within the limit, sideways, the tyre gives like a spring on the curve's rising part:
//   force = extremumValue / extremumSlip / 300 * F * slip,
// solved for the slip it leaves at the end of the step, so four tyres share a turn as real
// ones do; a wheel whose contact crosses the ground slower than 0.2 m/s sticks instead, so a
// parked car does not creep. Forward, the tyre sticks up to the limit and the wheel turns:
// motor torque spins it up, brake torque (a limit, like the grip) holds it still or slows it,
// and rim and ground are solved together, so a wheel both braked and gripping stops the car as
// far as either allows. Past the limit the tyre slides with the limit's force. Forward and
// sideways limits are independent. Curves, torques and the steer angle are read every fixed
// step, so changes take effect in the next one.
#include "platform/core/Math.h"
#include "platform/physics/Collider.h"

namespace dw {

namespace physics_detail {
struct WheelSolver;
struct ColliderProxy;
}

// Grip against slip speed: flat at extremumValue up to extremumSlip, falling in a straight line
// to asymptoteValue at asymptoteSlip, flat after it. Grip 300 = friction coefficient 1.
struct WheelFrictionCurve {
  float extremumSlip = 1.0f;      // m/s
  float extremumValue = 300.0f;   // grip
  float asymptoteSlip = 2.0f;     // m/s
  float asymptoteValue = 150.0f;  // grip
  float stiffness = 1.0f;         // multiplies both values

  // The grip at a slip speed (its size counts, not its sign), stiffness applied.
  float Evaluate(float slip) const;

  static void Reflect(auto& t) {
    t.field("extremumSlip", &WheelFrictionCurve::extremumSlip)
        .field("extremumValue", &WheelFrictionCurve::extremumValue)
        .field("asymptoteSlip", &WheelFrictionCurve::asymptoteSlip)
        .field("asymptoteValue", &WheelFrictionCurve::asymptoteValue)
        .field("stiffness", &WheelFrictionCurve::stiffness);
  }
};

struct JointSpring {
  float spring = 35000.0f;      // N/m
  float damper = 4500.0f;       // N s/m
  float targetPosition = 0.5f;  // of the travel: 0 fully extended, 1 fully compressed

  static void Reflect(auto& t) {
    t.field("spring", &JointSpring::spring)
        .field("damper", &JointSpring::damper)
        .field("targetPosition", &JointSpring::targetPosition);
  }
};

struct WheelHit {
  Vec3 point;        // on the ground, world
  Vec3 normal;       // of the ground
  Vec3 forwardDir;   // heading, in the ground plane
  Vec3 sidewaysDir;  // to the wheel's right, in the ground plane
  float force = 0;   // N, the suspension's push
  float forwardSlip = 0;   // m/s, see above
  float sidewaysSlip = 0;  // m/s
  Collider* collider = nullptr;
};

class WheelCollider : public Collider {
 public:
  // Settings.
  Vec3 center;                        // local
  float radius = 0.5f;                // m
  float suspensionDistance = 0.3f;    // m
  float forceAppPointDistance = 0.0f;  // m above the contact point
  float mass = 20.0f;                 // kg; the wheel turns as a disc of this mass and radius
  float wheelDampingRate = 0.25f;     // N m s/rad, bearing drag on the wheel's spin
  JointSpring suspensionSpring;
  WheelFrictionCurve forwardFriction;
  WheelFrictionCurve sidewaysFriction;
  // Inputs, read every fixed step.
  float motorTorque = 0.0f;  // N m, positive drives forward
  float brakeTorque = 0.0f;  // N m
  float steerAngle = 0.0f;   // degrees about the local up axis, positive to the right

  float rpm() const;  // positive rolling forward
  bool isGrounded() const { return grounded_; }
  // The ground under the wheel in the last step; false in the air.
  bool GetGroundHit(WheelHit& hit) const;
  // Where the wheel is drawn: suspension, steering and spin applied.
  void GetWorldPose(Vec3& position, Quat& rotation) const;

  static void Reflect(auto& t) {
    t.field("center", &WheelCollider::center)
        .field("radius", &WheelCollider::radius)
        .field("suspensionDistance", &WheelCollider::suspensionDistance)
        .field("forceAppPointDistance", &WheelCollider::forceAppPointDistance)
        .field("mass", &WheelCollider::mass)
        .field("wheelDampingRate", &WheelCollider::wheelDampingRate)
        .field("suspensionSpring", &WheelCollider::suspensionSpring)
        .field("forwardFriction", &WheelCollider::forwardFriction)
        .field("sidewaysFriction", &WheelCollider::sidewaysFriction)
        .field("motorTorque", &WheelCollider::motorTorque)
        .field("brakeTorque", &WheelCollider::brakeTorque)
        .field("steerAngle", &WheelCollider::steerAngle);
  }

  void OnDisable() override;

 protected:
  std::unique_ptr<btCollisionShape> MakeShape(Vec3, Vec3&, bool) const override;  // none: a ray

 private:
  friend struct physics_detail::WheelSolver;

  float spin_ = 0;       // rad/s
  float spinAngle_ = 0;  // degrees, for the drawn pose
  float extension_ = 0;  // m below center, wheel centre
  bool grounded_ = false;
  WheelHit hit_;
  Ref<Collider> hitCollider_;
  // Step working values between the suspension and the tyre pass.
  float load_ = 0;
  Vec3 forcePoint_;
  const physics_detail::ColliderProxy* ground_ = nullptr;
  float lastSideways_ = 0, lastForward_ = 0;  // N s, the tyre's pushes in the last step
};

}  // namespace dw
