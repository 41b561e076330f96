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
constexpr int kTyrePasses = 4;  // rounds of the tyre solve each step
constexpr int kMaxTyres = 16;   // wheels per body given tyre forces; more only spring
// m/s: a tyre whose contact crosses the ground slower than this sticks sideways.
constexpr float kStandingSpeed = 0.2f;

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
  // Applied together, each worked out from the same state: applied one by one, each spring
  // would see the others' push and the order of the wheels would tilt the car.
  for (WheelCollider* w : body.wheels) {
    if (!w->grounded_) continue;
    const btVector3 at = Bt(w->forcePoint_), impulse = Bt(w->transform().rotation() * Vec3::Up()) * (w->load_ * dt);
    rb.applyImpulse(impulse, at - rb.getCenterOfMassPosition());
    if (btRigidBody* g = dynamicGround(w->ground_)) {
      g->applyImpulse(-impulse, Bt(w->hit_.point) - g->getCenterOfMassPosition());
      g->activate(true);
    }
  }

  // Tyres. Each tyre's impulses are solved against the body as the others left it, round all
  // the wheels a few times, in alternating order, so that no wheel gets the last word (solved
  // once in a fixed order, the first wheel's push would steer the car a little every step).
  struct Tyre {
    WheelCollider* w;
    btRigidBody* ground;  // dynamic ground body, pushed back
    btVector3 fwd, side, at, rel;
    float ks, kf;                 // inverse masses along side and heading at the contact
    float maxSideways, maxForward;  // N s this step
    float give;                     // N s per m/s of sideways slip; 0: sticks
    float radius, inertia, brake, spun;
    float ps = 0, pf = 0;           // impulses applied so far
    float spin = 0;
  };
  Tyre tyres[kMaxTyres];
  int count = 0;
  for (WheelCollider* wp : body.wheels) {
    WheelCollider& w = *wp;
    const float radius = std::max(w.radius, 1e-3f);
    const float inertia = std::max(0.5f * w.mass * radius * radius, 1e-4f);  // a disc
    const float B = std::max(w.brakeTorque, 0.0f) * dt;
    const float spun = w.spin_ + (w.motorTorque - w.wheelDampingRate * w.spin_) * dt / inertia;
    const Quat rot = w.transform().rotation();
    const btVector3 n = Bt(w.hit_.normal);
    const btVector3 heading = Bt(rot * Quat::AngleAxis(w.steerAngle, Vec3::Up()) * Vec3::Forward());
    btVector3 fwd = heading - n * heading.dot(n);
    if (!w.grounded_ || fwd.length2() < 1e-8f || count == kMaxTyres) {  // in the air, or on a wall
      w.spin_ = spun > 0 ? std::max(spun - B / inertia, 0.0f) : std::min(spun + B / inertia, 0.0f);
      w.spinAngle_ = std::fmod(w.spinAngle_ + w.spin_ * dt * Mathf::Rad2Deg, 360.0f);
      w.lastSideways_ = w.lastForward_ = 0;
      continue;
    }
    Tyre& t = tyres[count++];
    t.w = &w;
    t.ground = dynamicGround(w.ground_);
    t.fwd = fwd.normalized();
    t.side = n.cross(t.fwd);  // to the wheel's right
    t.at = Bt(w.forcePoint_);
    t.rel = t.at - rb.getCenterOfMassPosition();
    t.ks = rb.computeImpulseDenominator(t.at, t.side);
    t.kf = rb.computeImpulseDenominator(t.at, t.fwd);
    if (t.ground) {
      t.ks += t.ground->computeImpulseDenominator(t.at, t.side);
      t.kf += t.ground->computeImpulseDenominator(t.at, t.fwd);
    }
    // Grip limits from the slip the tyre had in the last step (WheelCollider.h).
    const float loadImpulse = w.load_ * dt / kGripPerFrictionCoefficient;
    t.maxSideways = w.sidewaysFriction.Evaluate(w.hit_.sidewaysSlip) * loadImpulse;
    t.maxForward = w.forwardFriction.Evaluate(w.hit_.forwardSlip) * loadImpulse;
    // Sideways the tyre gives along the rising part of its curve, extremum over extremum slip,
    // so that four tyres share a turn between them (rigid, the front wheels' two headings would
    // fight and one would take the whole turn). Standing still it sticks: a parked car
    // does not creep.
    const btVector3 across = predicted(t.rel) - groundVelocity(w.ground_, t.at);
    const float crossing = (across - n * across.dot(n)).length();
    const WheelFrictionCurve& sc = w.sidewaysFriction;
    t.give = crossing < kStandingSpeed || sc.extremumSlip <= 0
                 ? 0.0f
                 : sc.extremumValue * std::max(sc.stiffness, 0.0f) / sc.extremumSlip * loadImpulse;
    t.radius = radius;
    t.inertia = inertia;
    t.brake = B;
    t.spun = spun;
    t.spin = spun;
  }
  auto push = [&](Tyre& t, const btVector3& impulse) {
    rb.applyImpulse(impulse, t.rel);
    if (t.ground) t.ground->applyImpulse(-impulse, t.at - t.ground->getCenterOfMassPosition());
  };
  auto slip = [&](const Tyre& t, const btVector3& dir) {
    return (predicted(t.rel) - groundVelocity(t.w->ground_, t.at)).dot(dir);
  };
  // Start from the last step's pushes, which a car going steadily repeats: the passes then only
  // correct what changed.
  for (int k = 0; k < count; ++k) {
    Tyre& t = tyres[k];
    t.ps = std::clamp(t.w->lastSideways_, -t.maxSideways, t.maxSideways);
    t.pf = std::clamp(t.w->lastForward_, -t.maxForward, t.maxForward);
    push(t, t.side * t.ps + t.fwd * t.pf);
  }
  for (int pass = 0; pass < kTyrePasses; ++pass) {
    for (int k = 0; k < count; ++k) {
      Tyre& t = tyres[pass % 2 ? count - 1 - k : k];
      // The slip as if this tyre had not pushed yet, then its whole push again.
      // Implicit in the slip it leaves: P = -give (vs + ks P).
      const float vs = slip(t, t.side) - t.ks * t.ps;
      const float want = t.give > 0 ? -vs * t.give / (1 + t.give * t.ks) : -vs / t.ks;
      const float ps = std::clamp(want, -t.maxSideways, t.maxSideways);
      push(t, t.side * (ps - t.ps));
      t.ps = ps;
      const float vf = slip(t, t.fwd) - t.kf * t.pf;
      ForwardResult f = SolveForward(vf, t.kf, t.radius, t.inertia, t.spun, t.brake, t.maxForward);
      push(t, t.fwd * (f.impulse - t.pf));
      t.pf = f.impulse;
      t.spin = f.spin;
    }
  }
  for (int k = 0; k < count; ++k) {
    Tyre& t = tyres[k];
    WheelCollider& w = *t.w;
    w.spin_ = t.spin;
    w.lastSideways_ = t.ps;
    w.lastForward_ = t.pf;
    w.spinAngle_ = std::fmod(w.spinAngle_ + w.spin_ * dt * Mathf::Rad2Deg, 360.0f);
    w.hit_.forwardDir = V3(t.fwd);
    w.hit_.sidewaysDir = V3(t.side);
    w.hit_.forwardSlip = slip(t, t.fwd) - t.radius * t.spin;
    w.hit_.sidewaysSlip = slip(t, t.side);
  }
}

}  // namespace physics_detail

DW_COMPONENT(WheelCollider)

}  // namespace dw
