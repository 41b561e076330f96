#include "platform/physics/WheelCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/data/Reflection.h"
#include "platform/physics/PhysicsImpl.h"

namespace dw {

using namespace physics_detail;

float WheelFrictionCurve::Evaluate(float slip) const {
  float s = std::fabs(slip), v;
  if (s <= extremumSlip)
    v = extremumValue;
  else if (s >= asymptoteSlip)
    v = asymptoteValue;
  else
    v = extremumValue + (asymptoteValue - extremumValue) * (s - extremumSlip) / (asymptoteSlip - extremumSlip);
  return std::max(v, 0.0f) * std::max(stiffness, 0.0f);
}

float WheelCollider::rpm() const { return spin_ * 60.0f / (2.0f * Mathf::PI); }

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
  if (!grounded_) return false;
  hit = hit_;
  hit.collider = hitCollider_.get();
  return hit.collider != nullptr;
}

void WheelCollider::GetWorldPose(Vec3& position, Quat& rotation) const {
  const Transform& t = transform();
  Quat r = t.rotation();
  position = t.position() + r * (center - Vec3::Up() * extension_);
  rotation = r * Quat::AngleAxis(steerAngle, Vec3::Up()) * Quat::AngleAxis(spinAngle_, Vec3::Right());
}

std::unique_ptr<btCollisionShape> WheelCollider::MakeShape(Vec3, Vec3&, bool) const { return nullptr; }

void WheelCollider::OnDisable() {
  spin_ = 0;
  grounded_ = false;
  hitCollider_.reset();
  Collider::OnDisable();
}

namespace physics_detail {

namespace {

// A curve value of 300 grips with a force equal to the load: grip / 300 is the friction
// coefficient (see WheelCollider.h).
constexpr float kGripPerFrictionCoefficient = 300.0f;

struct ForwardResult {
  float impulse;  // N s on the car, along the heading
  float spin;     // rad/s of the wheel after the step
};

// The tyre along the heading, with the wheel it turns. Unknowns: the tyre impulse P on the car
// and the wheel's spin w' after the step:
//   car at the contact:  v' = v + a P                     (a: inverse mass of the car there)
//   wheel:               I w' = I w1 - P r + Q            (w1: spin after motor torque)
//   tyre:  sticks (v' = r w', |P| <= Pmax) or slides (P = -Pmax sign(v' - r w'))
//   brake: holds (w' = 0, |Q| <= B) or slips (Q = -B sign(w'))
// Each of the four combinations is linear; the one whose assumptions hold is the answer (the
// laws are monotone, so exactly one does, up to ties at the boundaries). Sticking is tried
// first: it is what a tyre does until it cannot.
ForwardResult SolveForward(float v, float a, float r, float I, float w1, float B, float Pmax) {
  constexpr float kTol = 1e-5f;
  const float b = r * r / I;  // inverse mass of the rim at the contact
  {  // sticks, brake holds: car and rim stop at the contact
    float P = -v / a;
    float Q = P * r - I * w1;
    if (std::fabs(P) <= Pmax + kTol && std::fabs(Q) <= B + kTol) return {P, 0.0f};
  }
  for (float dir : {1.0f, -1.0f}) {  // sticks, wheel turning in `dir` against a slipping brake
    float Q = -dir * B;
    float P = (r * w1 + r * Q / I - v) / (a + b);
    float w = w1 + (Q - P * r) / I;
    if (std::fabs(P) <= Pmax + kTol && w * dir > 0) return {P, w};
  }
  for (float s : {1.0f, -1.0f}) {  // slides, the slip left over in direction `s`
    float P = -s * Pmax;
    float hold = P * r - I * w1;
    float w = 0;
    if (std::fabs(hold) > B) {  // the brake only slows the wheel, never past standing
      float free = w1 - P * r / I;
      w = free - (free > 0 ? 1.0f : -1.0f) * B / I;
    }
    if ((v + a * P - r * w) * s > 0) return {P, w};
  }
  float w = w1 > 0 ? std::max(w1 - B / I, 0.0f) : std::min(w1 + B / I, 0.0f);
  return {0.0f, w};
}

}  // namespace

void WheelSolver::Step(Impl& impl, BodyProxy& body, float dt) {
  btRigidBody& rb = *body.body;
  if (!rb.isActive()) {
    bool driven = std::any_of(body.wheels.begin(), body.wheels.end(), [](auto* w) { return w->motorTorque != 0; });
    if (!driven) {
      for (WheelCollider* w : body.wheels) w->spin_ = 0;
      return;
    }
    rb.activate(true);
  }
  // What the rest of this step adds to the body: gravity and the forces game code applied.
  const btVector3 dv = (rb.getTotalForce() * rb.getInvMass() + rb.getGravity() * rb.getLinearFactor()) * dt;
  const btVector3 dw = rb.getInvInertiaTensorWorld() * rb.getTotalTorque() * dt;
  auto predicted = [&](const btVector3& rel) {
    return rb.getLinearVelocity() + dv + (rb.getAngularVelocity() + dw).cross(rel);
  };
  auto groundVelocity = [](const ColliderProxy* ground, const btVector3& at) {
    if (!ground || !ground->body) return btVector3(0, 0, 0);
    const btRigidBody& g = *ground->body->body;
    return g.getVelocityInLocalPoint(at - g.getCenterOfMassPosition());
  };
  auto dynamicGround = [](const ColliderProxy* ground) -> btRigidBody* {
    return ground && ground->body && !ground->body->kinematic ? ground->body->body.get() : nullptr;
  };

  // Suspension of every wheel first, so that each tyre sees the body as all springs left it.
  for (WheelCollider* wp : body.wheels) {
    WheelCollider& w = *wp;
    const Transform& t = w.transform();
    const Quat rot = t.rotation();
    const Vec3 up = rot * Vec3::Up();
    const Vec3 top = t.position() + rot * w.center;
    const float travel = std::max(w.suspensionDistance, 0.0f);
    const float radius = std::max(w.radius, 1e-3f);
    const float reach = travel + radius;

    RayFilter filter;
    filter.triggers = false;
    filter.ignore = &body;
    filter.meetsLayer = Impl::LayerOf(w.gameObject());
    RayResult hit;
    const btVector3 from = Bt(top), upBt = Bt(up);
    if (!impl.CastRay(from, from - upBt * reach, filter, hit)) {
      w.grounded_ = false;
      w.extension_ = travel;
      w.load_ = 0;
      w.hit_ = WheelHit{};
      w.hitCollider_.reset();
      w.ground_ = nullptr;
      continue;
    }
    const float dist = hit.fraction * reach;
    const float compression = travel - (dist - radius);  // beyond `travel`: pressed past the stop
    w.extension_ = std::clamp(dist - radius, 0.0f, travel);
    const btVector3 forcePoint = hit.point + upBt * w.forceAppPointDistance;
    const btVector3 rel = forcePoint - rb.getCenterOfMassPosition();
    const float rate = -(rb.getVelocityInLocalPoint(rel) - groundVelocity(hit.collider, hit.point)).dot(upBt);
    const float kUp = rb.computeImpulseDenominator(forcePoint, upBt);

    const JointSpring& s = w.suspensionSpring;
    float spring = s.spring * (compression - std::clamp(s.targetPosition, 0.0f, 1.0f) * travel);
    float damper = s.damper * rate;
    const float stopDamper = std::fabs(rate) / (kUp * dt);  // the force that ends the motion this step
    damper = std::clamp(damper, -stopDamper, stopDamper);
    float impulse = std::max(spring + damper, 0.0f) * dt;
    if (compression > travel) {
      float left = rate - kUp * impulse;  // still closing against the stop
      if (left > 0) impulse += left / kUp;
    }
    rb.applyImpulse(upBt * impulse, rel);
    if (btRigidBody* g = dynamicGround(hit.collider)) {
      g->applyImpulse(-upBt * impulse, hit.point - g->getCenterOfMassPosition());
      g->activate(true);
    }

    float prevForward = w.grounded_ ? w.hit_.forwardSlip : 0.0f;
    float prevSideways = w.grounded_ ? w.hit_.sidewaysSlip : 0.0f;
    w.grounded_ = true;
    w.load_ = impulse / dt;
    w.forcePoint_ = V3(forcePoint);
    w.hit_.point = V3(hit.point);
    w.hit_.normal = V3(hit.normal);
    w.hit_.force = w.load_;
    w.hit_.forwardSlip = prevForward;
    w.hit_.sidewaysSlip = prevSideways;
    w.hitCollider_ = hit.collider->collider;
    w.ground_ = hit.collider;
  }

  for (WheelCollider* wp : body.wheels) {
    WheelCollider& w = *wp;
    const float radius = std::max(w.radius, 1e-3f);
    const float inertia = std::max(0.5f * w.mass * radius * radius, 1e-4f);  // a disc
    const float B = std::max(w.brakeTorque, 0.0f) * dt;
    const float spun = w.spin_ + (w.motorTorque - w.wheelDampingRate * w.spin_) * dt / inertia;
    if (!w.grounded_) {
      w.spin_ = spun > 0 ? std::max(spun - B / inertia, 0.0f) : std::min(spun + B / inertia, 0.0f);
      w.spinAngle_ = std::fmod(w.spinAngle_ + w.spin_ * dt * Mathf::Rad2Deg, 360.0f);
      continue;
    }
    const ColliderProxy* ground = w.ground_;
    btRigidBody* g = dynamicGround(ground);
    const Quat rot = w.transform().rotation();
    const btVector3 n = Bt(w.hit_.normal);
    const btVector3 heading = Bt(rot * Quat::AngleAxis(w.steerAngle, Vec3::Up()) * Vec3::Forward());
    btVector3 fwd = heading - n * heading.dot(n);
    if (fwd.length2() < 1e-8f) continue;  // standing on a wall
    fwd.normalize();
    const btVector3 side = n.cross(fwd);  // to the wheel's right
    const btVector3 at = Bt(w.forcePoint_);
    const btVector3 rel = at - rb.getCenterOfMassPosition();
    auto inverseMass = [&](const btVector3& dir) {
      float k = rb.computeImpulseDenominator(at, dir);
      if (g) k += g->computeImpulseDenominator(at, dir);
      return k;
    };
    auto push = [&](const btVector3& impulse) {
      rb.applyImpulse(impulse, rel);
      if (g) g->applyImpulse(-impulse, at - g->getCenterOfMassPosition());
    };
    // Grip limits from the slip the tyre had in the last step (WheelCollider.h).
    const float loadImpulse = w.load_ * dt / kGripPerFrictionCoefficient;
    const float maxSideways = w.sidewaysFriction.Evaluate(w.hit_.sidewaysSlip) * loadImpulse;
    const float maxForward = w.forwardFriction.Evaluate(w.hit_.forwardSlip) * loadImpulse;

    const float vs = (predicted(rel) - groundVelocity(ground, at)).dot(side);
    const float ks = inverseMass(side);
    const float ps = std::clamp(-vs / ks, -maxSideways, maxSideways);
    push(side * ps);

    const float vf = (predicted(rel) - groundVelocity(ground, at)).dot(fwd);
    const float kf = inverseMass(fwd);
    ForwardResult f = SolveForward(vf, kf, radius, inertia, spun, B, maxForward);
    push(fwd * f.impulse);

    w.spin_ = f.spin;
    w.spinAngle_ = std::fmod(w.spinAngle_ + w.spin_ * dt * Mathf::Rad2Deg, 360.0f);
    w.hit_.forwardDir = V3(fwd);
    w.hit_.sidewaysDir = V3(side);
    w.hit_.forwardSlip = vf + kf * f.impulse - radius * f.spin;
    w.hit_.sidewaysSlip = vs + ks * ps;
  }
}

}  // namespace physics_detail

DW_COMPONENT(WheelCollider)

}  // namespace dw
