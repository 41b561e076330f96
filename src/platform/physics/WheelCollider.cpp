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

// What SolveForward's cases share through a step's passes, worked out once (each as the cases
// themselves would work it out, so the answers stay the same to the last bit).
struct ForwardWheel {
  float a, r, I, w1, B, Pmax;
  float b;         // r r / I: inverse mass of the rim at the contact
  float ab;        // a + b
  float Iw1, rw1;  // I w1, r w1
  float rBI, BI;   // r B / I, B / I

  ForwardWheel() = default;
  ForwardWheel(float a_, float r_, float I_, float w1_, float B_, float Pmax_)
      : a(a_), r(r_), I(I_), w1(w1_), B(B_), Pmax(Pmax_), b(r * r / I), ab(a + b), Iw1(I * w1), rw1(r * w1),
        rBI(r * B / I), BI(B / I) {}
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
ForwardResult SolveForward(float v, const ForwardWheel& k) {
  constexpr float kTol = 1e-5f;
  const float a = k.a, r = k.r, I = k.I, w1 = k.w1, B = k.B, Pmax = k.Pmax;
  {  // sticks, brake holds: car and rim stop at the contact
    float P = -v / a;
    float Q = P * r - k.Iw1;
    if (std::fabs(P) <= Pmax + kTol && std::fabs(Q) <= B + kTol) return {P, 0.0f};
  }
  for (float dir : {1.0f, -1.0f}) {  // sticks, wheel turning in `dir` against a slipping brake
    float Q = -dir * B;
    // r Q / I, which is -dir r B / I to the last bit: a sign commutes with rounding.
    float P = (k.rw1 + (dir > 0 ? -k.rBI : k.rBI) - v) / k.ab;
    float w = w1 + (Q - P * r) / I;
    if (std::fabs(P) <= Pmax + kTol && w * dir > 0) return {P, w};
  }
  for (float s : {1.0f, -1.0f}) {  // slides, the slip left over in direction `s`
    float P = -s * Pmax;
    float hold = P * r - k.Iw1;
    float w = 0;
    if (std::fabs(hold) > B) {  // the brake only slows the wheel, never past standing
      float free = w1 - P * r / I;
      w = free - (free > 0 ? 1.0f : -1.0f) * k.BI;
    }
    if ((v + a * P - r * w) * s > 0) return {P, w};
  }
  float w = w1 > 0 ? std::max(w1 - k.BI, 0.0f) : std::min(w1 + k.BI, 0.0f);
  return {0.0f, w};
}

// The body's velocities, worked on in place by every push of the step and written back once.
struct BodyState {
  btVector3 v, w;  // now
  btVector3 dv, dw;  // what the rest of the step adds: gravity and the forces game code applied
  btVector3 com, linearFactor, angularFactor;
  const btMatrix3x3* invInertia;
  float invMass;

  explicit BodyState(const btRigidBody& rb, float dt)
      : v(rb.getLinearVelocity()),
        w(rb.getAngularVelocity()),
        dv((rb.getTotalForce() * rb.getInvMass() + rb.getGravity() * rb.getLinearFactor()) * dt),
        dw(rb.getInvInertiaTensorWorld() * rb.getTotalTorque() * dt),
        com(rb.getCenterOfMassPosition()),
        linearFactor(rb.getLinearFactor()),
        angularFactor(rb.getAngularFactor()),
        invInertia(&rb.getInvInertiaTensorWorld()),
        invMass(rb.getInvMass()) {}
  btVector3 PointVelocity(const btVector3& rel) const { return v + w.cross(rel); }
  void Push(const btVector3& impulse, const btVector3& rel) {
    v += impulse * linearFactor * invMass;
    w += (*invInertia * rel.cross(impulse * linearFactor)) * angularFactor;
  }
  // 1 / (effective mass) at a point along a direction.
  float InverseMass(const btVector3& rel, const btVector3& dir) const {
    btVector3 a = rel.cross(dir);
    return invMass + a.dot(*invInertia * a);
  }
};

btRigidBody* DynamicGround(const ColliderProxy* ground) {
  return ground && ground->body && !ground->body->kinematic ? ground->body->body.get() : nullptr;
}

btVector3 GroundVelocity(const ColliderProxy* ground, const btVector3& at) {
  if (!ground || !ground->body) return btVector3(0, 0, 0);
  const btRigidBody& g = *ground->body->body;
  return g.getVelocityInLocalPoint(at - g.getCenterOfMassPosition());
}

// One direction a tyre pushes in, with what a unit push does to the body, worked out once a
// step: the passes then cost a few dot products each.
struct Axis {
  btVector3 dir;
  btVector3 arm;     // rel x dir: the spin's share of the contact's speed along dir
  btVector3 linear;  // change of the body's velocity per N s
  btVector3 angular;  // change of its spin per N s
  float inverseMass;  // change of the contact's speed along dir per N s
  float offset;       // what gravity, game forces and the ground add to that speed

  void Set(const BodyState& s, const btVector3& d, const btVector3& rel, const btVector3& groundVelocity) {
    dir = d;
    arm = rel.cross(d);
    linear = d * s.linearFactor * s.invMass;
    angular = (*s.invInertia * rel.cross(d * s.linearFactor)) * s.angularFactor;
    inverseMass = d.dot(linear) + arm.dot(angular);
    offset = s.dv.dot(d) + s.dw.dot(arm) - groundVelocity.dot(d);
  }
  // The contact's slip speed along dir at the end of the step, were nothing else to push.
  float Slip(const BodyState& s) const { return s.v.dot(dir) + s.w.dot(arm) + offset; }
  void Push(BodyState& s, float impulse) const {
    s.v += linear * impulse;
    s.w += angular * impulse;
  }
};

// One tyre's working values for the passes of a step.
struct Tyre {
  WheelCollider* w;
  btRigidBody* ground;  // dynamic ground body, pushed back
  btVector3 at;
  Axis side, fwd;
  float maxSideways, maxForward;  // N s this step
  float give;                     // N s per m/s of sideways slip; 0: sticks
  float giveDenominator;          // 1 + give * side.inverseMass
  float radius;
  ForwardWheel wheel;             // the heading's unknowns, for SolveForward
  float ps, pf;  // impulses applied so far
  float spin;
};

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
  BodyState state(rb, dt);
  const btTransform bodyPose = body.ObjectPose();

  // Every wheel's ray first, cast together: nothing below moves what they could hit.
  std::vector<RayCast>& rays = impl.wheelRays;
  rays.resize(body.wheels.size());
  for (size_t i = 0; i < body.wheels.size(); ++i) {
    const WheelCollider& w = *body.wheels[i];
    const btTransform pose = bodyPose * w.proxy_->inBody;
    const btVector3 up = pose.getBasis().getColumn(1);
    const float reach = std::max(w.suspensionDistance, 0.0f) + std::max(w.radius, 1e-3f);
    RayCast& r = rays[i];
    r.from = pose(Bt(w.center));
    r.to = r.from - up * reach;
    r.filter.triggers = false;
    r.filter.ignore = &body;
    r.filter.meetsLayer = w.proxy_->layer;
  }
  impl.CastRays(rays);

  // Suspension of every wheel, each worked out from the same state and applied together:
  // applied one by one, each spring would see the others' push and the order of the wheels
  // would tilt the car.
  for (size_t i = 0; i < body.wheels.size(); ++i) {
    WheelCollider& w = *body.wheels[i];
    const btTransform pose = bodyPose * w.proxy_->inBody;
    const btVector3 up = pose.getBasis().getColumn(1);
    const float travel = std::max(w.suspensionDistance, 0.0f);
    const float radius = std::max(w.radius, 1e-3f);
    const float reach = travel + radius;
    const RayResult& hit = rays[i].result;
    if (!rays[i].hit) {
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
    const btVector3 at = hit.point + up * w.forceAppPointDistance;
    const btVector3 rel = at - state.com;
    const float rate = -(state.PointVelocity(rel) - GroundVelocity(hit.collider, hit.point)).dot(up);
    const float kUp = state.InverseMass(rel, up);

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

    const float prevForward = w.grounded_ ? w.hit_.forwardSlip : 0.0f;
    const float prevSideways = w.grounded_ ? w.hit_.sidewaysSlip : 0.0f;
    w.grounded_ = true;
    w.load_ = impulse / dt;
    w.forcePoint_ = V3(at);
    w.hit_.point = V3(hit.point);
    w.hit_.normal = V3(hit.normal);
    w.hit_.force = w.load_;
    w.hit_.forwardSlip = prevForward;
    w.hit_.sidewaysSlip = prevSideways;
    if (w.hitCollider_.get() != hit.collider->collider) w.hitCollider_ = hit.collider->collider;
    w.ground_ = hit.collider;
  }
  for (WheelCollider* w : body.wheels) {
    if (!w->grounded_) continue;
    const btVector3 up = bodyPose.getBasis() * w->proxy_->inBody.getBasis().getColumn(1);
    const btVector3 at = Bt(w->forcePoint_), impulse = up * (w->load_ * dt);
    state.Push(impulse, at - state.com);
    if (btRigidBody* g = DynamicGround(w->ground_)) {
      g->applyImpulse(-impulse, Bt(w->hit_.point) - g->getCenterOfMassPosition());
      g->activate(true);
    }
  }

  // Tyres. Each tyre's impulses are solved against the body as the others left it, round all
  // the wheels a few times, in alternating order, so that no wheel gets the last word (solved
  // once in a fixed order, the first wheel's push would steer the car a little every step).
  Tyre tyres[kMaxTyres];
  int count = 0;
  for (WheelCollider* wp : body.wheels) {
    WheelCollider& w = *wp;
    const float radius = std::max(w.radius, 1e-3f);
    const float inertia = std::max(0.5f * w.mass * radius * radius, 1e-4f);  // a disc
    const float B = std::max(w.brakeTorque, 0.0f) * dt;
    const float spun = w.spin_ + (w.motorTorque - w.wheelDampingRate * w.spin_) * dt / inertia;
    const btVector3 n = Bt(w.hit_.normal);
    // Unsteered, the turn is exactly none: the rotation's sine and cosine are skipped.
    const Vec3 steered = w.steerAngle == 0 ? Vec3::Forward() : Quat::AngleAxis(w.steerAngle, Vec3::Up()) * Vec3::Forward();
    const btVector3 heading = bodyPose.getBasis() * (w.proxy_->inBody.getBasis() * Bt(steered));
    btVector3 fwd = heading - n * heading.dot(n);
    if (!w.grounded_ || fwd.length2() < 1e-8f || count == kMaxTyres) {  // in the air, or on a wall
      w.spin_ = spun > 0 ? std::max(spun - B / inertia, 0.0f) : std::min(spun + B / inertia, 0.0f);
      w.spinAngle_ = std::fmod(w.spinAngle_ + w.spin_ * dt * Mathf::Rad2Deg, 360.0f);
      w.lastSideways_ = w.lastForward_ = 0;
      continue;
    }
    Tyre& t = tyres[count++];
    t.w = &w;
    t.ground = DynamicGround(w.ground_);
    t.at = Bt(w.forcePoint_);
    const btVector3 rel = t.at - state.com, groundVelocity = GroundVelocity(w.ground_, t.at);
    fwd.normalize();
    t.fwd.Set(state, fwd, rel, groundVelocity);
    t.side.Set(state, n.cross(fwd), rel, groundVelocity);  // to the wheel's right
    if (t.ground) {
      t.side.inverseMass += t.ground->computeImpulseDenominator(t.at, t.side.dir);
      t.fwd.inverseMass += t.ground->computeImpulseDenominator(t.at, t.fwd.dir);
    }
    // Grip limits from the slip the tyre had in the last step (WheelCollider.h).
    const float loadImpulse = w.load_ * dt / kGripPerFrictionCoefficient;
    t.maxSideways = w.sidewaysFriction.Evaluate(w.hit_.sidewaysSlip) * loadImpulse;
    t.maxForward = w.forwardFriction.Evaluate(w.hit_.forwardSlip) * loadImpulse;
    // Sideways the tyre gives along the rising part of its curve, extremum over extremum slip,
    // so that four tyres share a turn between them (rigid, the front wheels' two headings would
    // fight and one would take the whole turn). Standing still it sticks: a parked car
    // does not creep.
    const float crossing = std::hypot(t.side.Slip(state), t.fwd.Slip(state));
    const WheelFrictionCurve& sc = w.sidewaysFriction;
    t.give = crossing < kStandingSpeed || sc.extremumSlip <= 0
                 ? 0.0f
                 : sc.extremumValue * std::max(sc.stiffness, 0.0f) / sc.extremumSlip * loadImpulse;
    t.giveDenominator = 1 + t.give * t.side.inverseMass;
    t.radius = radius;
    t.wheel = ForwardWheel(t.fwd.inverseMass, radius, inertia, spun, B, t.maxForward);
    t.spin = spun;
    // Start from the last step's pushes, which a car going steadily repeats: the passes then
    // only correct what changed.
    t.ps = std::clamp(w.lastSideways_, -t.maxSideways, t.maxSideways);
    t.pf = std::clamp(w.lastForward_, -t.maxForward, t.maxForward);
    t.side.Push(state, t.ps);
    t.fwd.Push(state, t.pf);
  }
  // A pass that moves no tyre's push leaves the body as it found it, so every later pass would
  // find the same pushes again: the solve is over.
  bool moved = true;
  for (int pass = 0; pass < kTyrePasses && moved; ++pass) {
    moved = false;
    for (int k = 0; k < count; ++k) {
      Tyre& t = tyres[pass % 2 ? count - 1 - k : k];
      // The slip as if this tyre had not pushed yet, then its whole push again. Sideways the
      // push is implicit in the slip it leaves: P = -give (vs + ks P).
      const float ks = t.side.inverseMass, kf = t.fwd.inverseMass;
      const float vs = t.side.Slip(state) - ks * t.ps;
      const float want = t.give > 0 ? -vs * t.give / t.giveDenominator : -vs / ks;
      const float ps = std::clamp(want, -t.maxSideways, t.maxSideways);
      t.side.Push(state, ps - t.ps);
      moved = moved || ps != t.ps;
      t.ps = ps;
      const float vf = t.fwd.Slip(state) - kf * t.pf;
      ForwardResult f = SolveForward(vf, t.wheel);
      t.fwd.Push(state, f.impulse - t.pf);
      moved = moved || f.impulse != t.pf;
      t.pf = f.impulse;
      t.spin = f.spin;
    }
  }
  rb.setLinearVelocity(state.v);
  rb.setAngularVelocity(state.w);
  for (int k = 0; k < count; ++k) {
    Tyre& t = tyres[k];
    WheelCollider& w = *t.w;
    if (t.ground) {
      t.ground->applyImpulse(-(t.side.dir * t.ps + t.fwd.dir * t.pf), t.at - t.ground->getCenterOfMassPosition());
      t.ground->activate(true);
    }
    w.spin_ = t.spin;
    w.lastSideways_ = t.ps;
    w.lastForward_ = t.pf;
    w.spinAngle_ = std::fmod(w.spinAngle_ + w.spin_ * dt * Mathf::Rad2Deg, 360.0f);
    w.hit_.forwardDir = V3(t.fwd.dir);
    w.hit_.sidewaysDir = V3(t.side.dir);
    w.hit_.forwardSlip = t.fwd.Slip(state) - t.radius * t.spin;
    w.hit_.sidewaysSlip = t.side.Slip(state);
  }
}

}  // namespace physics_detail

DW_COMPONENT(WheelCollider)

}  // namespace dw
