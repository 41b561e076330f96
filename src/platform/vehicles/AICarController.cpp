#include "platform/vehicles/AICarController.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicles/CarController.h"

namespace dw {

DW_COMPONENT(AICarController)

namespace {
// Level hits whose surface faces up this much are the road rising, not an obstacle.
constexpr float kGroundNormalY = 0.6f;
// Below this speed reading (km/h) with gas applied, the car counts as stuck.
constexpr float kStuckSpeed = 2.0f;
// Brakes go on only above this speed (km/h): braking at a standstill would select reverse.
constexpr float kBrakeFloor = 5.0f;
// m ahead along the way to the aim that the steering points at.
constexpr float kSteerAhead = 8.0f;
// s the car keeps to its side of an obstacle after the straight ray last saw it, at least;
// and until the point it saw is this far behind the car's middle (m).
constexpr float kAvoidHold = 1.0f;
constexpr float kPassedBehind = 3.0f;
// m ahead of the car's middle where an obstacle being passed counts as level with the nose.
constexpr float kAbeam = 2.5f;

// Horizontal angle (degrees, positive to the right) of a point in the car's frame.
float Bearing(Vec3 local) { return std::atan2(local.x, local.z) * Mathf::Rad2Deg; }
}  // namespace

void AICarController::Start() { car_ = GetComponent<CarController>(); }

void AICarController::OnDisable() {
  // Hand the car back to whatever drove it before, standing on its brakes' defaults.
  if (CarController* c = car_.get()) {
    c->externalController = false;
    c->gasInput = c->brakeInput = c->steerInput = c->handbrakeInput = 0;
  }
}

void AICarController::Hold() {
  CarController* c = car_.get();
  c->gasInput = 0;
  c->steerInput = 0;
  c->brakeInput = c->speed > kBrakeFloor ? 1.0f : 0.0f;
  c->handbrakeInput = 1;
}

void AICarController::FixedUpdate() {
  if (!car_) car_ = GetComponent<CarController>();
  CarController* c = car_.get();
  if (!c) return;
  c->externalController = true;
  ++step_;
  if (aiMode == AIMode::Stop || !waypointsContainer || waypointsContainer->count() == 0) {
    Hold();
    return;
  }
  Sense();
  Drive(time().deltaTime);
}

void AICarController::Sense() {
  struct RaySetup {
    float angle, length;
    bool fromMiddle;
  };
  const RaySetup rays[kRays] = {
      {0.0f, forwardRayLength, false},     {-tightRayAngle, tightRayLength, false},
      {tightRayAngle, tightRayLength, false}, {-wideRayAngle, wideRayLength, false},
      {wideRayAngle, wideRayLength, false},   {-90.0f, sideRayLength, true},
      {90.0f, sideRayLength, true},
  };
  Physics& physics = world().service<Physics>();
  const Transform& t = transform();
  const Rigidbody* own = car_->rigidbody();
  const int every = std::max(1, sensorInterval);
  for (int r = 0; r < kRays; ++r) {
    if ((step_ + r) % every != 0) continue;
    const RaySetup& s = rays[r];
    closeness_[r] = 0;
    if (s.length <= 0) continue;
    const Vec3 from = t.TransformPoint(s.fromMiddle ? Vec3(0, sensorOffset.y, 0) : sensorOffset);
    const Vec3 dir = t.TransformDirection(Quat::AngleAxis(s.angle, Vec3::Up()) * Vec3::Forward());
    auto hit = physics.Raycast(from, dir, s.length, physics.LookAheadMask(), QueryTriggers::Ignore);
    if (!hit || hit->normal.y > kGroundNormalY || (own && hit->rigidbody == own)) continue;
    closeness_[r] = 1.0f - hit->distance / s.length;
    if (r == kForward) forwardHit_ = hit->point;
  }
  obstacleAhead = closeness_[kForward] > 0;
}

void AICarController::Drive(float dt) {
  CarController* c = car_.get();
  const AIWaypointContainer& path = *waypointsContainer;
  const int n = path.count();
  const Transform& t = transform();
  const Vec3 pos = t.position();
  auto flat = [](Vec3 v) { return Vec3(v.x, 0, v.z); };

  if (!joined_) {
    // Join the loop at the nearest waypoint, or the one after it when that one lies behind.
    joined_ = true;
    currentWaypoint = path.Nearest(pos);
    if (t.InverseTransformPoint(path.Position(currentWaypoint)).z < 0) currentWaypoint = (currentWaypoint + 1) % n;
  }
  currentWaypoint %= n;
  // Passed: within the radius, or near and already behind (a car that went round something
  // may miss the radius, and turning back for it would be worse).
  const Vec3 wp = path.Position(currentWaypoint);
  const float wpDistance = flat(wp - pos).Magnitude();
  if (wpDistance < nextWaypointPassRadius ||
      (wpDistance < 3.0f * nextWaypointPassRadius && t.InverseTransformPoint(wp).z < 0)) {
    currentWaypoint = (currentWaypoint + 1) % n;
    if (currentWaypoint == 0) ++lap;
  }
  const Vec3 aim = path.Position(currentWaypoint);
  const Vec3 after = path.Position(currentWaypoint + 1);

  // Where to steer: a point kSteerAhead metres along the way to the aim. What the straight ray
  // sees starts a pass on one side, held until the point it saw is behind the car: the other
  // rays lose a thing beside the nose, and a car steering for the aim again at that moment
  // turns back into it.
  const float limit = std::max(1.0f, c->SteerLimit(c->speed));
  const float leftSeen = closeness_[kTightLeft] + closeness_[kWideLeft] + closeness_[kSideLeft];
  const float rightSeen = closeness_[kTightRight] + closeness_[kWideRight] + closeness_[kSideRight];
  const Vec3 toAim = flat(aim - pos);
  const float bearing = Bearing(t.InverseTransformPoint(aim));
  if (closeness_[kForward] > 0) {
    if (avoidSide_ == 0)  // to the freer side; to the aim's side when both look alike
      avoidSide_ = std::fabs(leftSeen - rightSeen) > 0.05f ? (leftSeen > rightSeen ? 1.0f : -1.0f)
                                                           : (bearing >= 0 ? 1.0f : -1.0f);
    avoidPoint_ = forwardHit_;
    avoidFor_ = kAvoidHold;
  }
  avoidFor_ -= dt;
  // Not past it yet (the rays lose it beside the nose), and not left far away either.
  const Vec3 avoidLocal = t.InverseTransformPoint(avoidPoint_);
  const bool passing = avoidLocal.z > -kPassedBehind && flat(avoidLocal).Magnitude() < 2.0f * forwardRayLength;
  if (avoidFor_ <= 0 && !passing) avoidSide_ = 0;
  // Round an obstacle: aim avoidOffset to the chosen side of the point the straight ray saw;
  // once that point is level with the nose, steer for the way again but never back towards
  // the obstacle's side until it is behind.
  float steer;
  if (avoidSide_ != 0 && avoidLocal.z > kAbeam) {
    const Vec3 dir = flat(avoidPoint_ - pos).Normalized();
    const Vec3 across(dir.z, 0, -dir.x);  // to the right, seen from the car
    const Vec3 at = avoidPoint_ + across * (avoidSide_ * avoidOffset);
    steer = Mathf::Clamp(Bearing(t.InverseTransformPoint(Vec3(at.x, pos.y, at.z))) / limit, -1.0f, 1.0f);
  } else {
    const Vec3 at = pos + toAim.Normalized() * kSteerAhead;
    steer = Mathf::Clamp(Bearing(t.InverseTransformPoint(Vec3(at.x, pos.y, at.z))) / limit, -1.0f, 1.0f);
    if (avoidSide_ > 0) steer = std::max(steer, 0.0f);
    if (avoidSide_ < 0) steer = std::min(steer, 0.0f);
  }
  // Walls and cars at an angle: each angled ray pushes away from its side by how near its
  // hit is.
  const float push = (closeness_[kTightLeft] + closeness_[kWideLeft] + 0.5f * closeness_[kSideLeft]) -
                     (closeness_[kTightRight] + closeness_[kWideRight] + 0.5f * closeness_[kSideRight]);
  steer = Mathf::Clamp(steer + 0.5f * push, -1.0f, 1.0f);

  // Target speed: the limit, lowered for the bend at the aim (more the sharper, once the car is
  // within two seconds of it), for the aim lying off the nose, and for obstacles ahead.
  const float top = limitSpeed ? maximumSpeed : c->maxSpeed;
  const float aimDistance = toAim.Magnitude();
  const float bend = Vec3::Angle(toAim, flat(after - aim));
  const float lookahead = std::max(2.0f * nextWaypointPassRadius, c->speed / 3.6f * 2.0f);
  const float near = Mathf::Clamp01(1.0f - (aimDistance - nextWaypointPassRadius) / lookahead);
  const float turn = std::max(bend * near, std::fabs(bearing)) / 90.0f;
  float target = top * Mathf::Lerp(1.0f, cornerSpeedFactor, turn);
  if (turn > 1.0f) target *= std::max(0.5f, 1.0f / turn);
  const float ahead = std::max(closeness_[kForward], std::max(closeness_[kTightLeft], closeness_[kTightRight]));
  target *= 1.0f - 0.6f * ahead;
  target = std::max(target, std::min(top, 8.0f));  // always enough to creep round

  // Pedals: gas eases off over the last 4 km/h below the target so the limit is met from below;
  // brakes only clearly above it, and never near a standstill.
  float gas = 0, brake = 0;
  const float err = target - c->speed;
  if (err > 0)
    gas = Mathf::Clamp01(err / 4.0f);
  else if (err < -2.0f && c->speed > kBrakeFloor)
    brake = Mathf::Clamp01(-err / 10.0f);

  // Stuck: gas on and going nowhere for stuckTime means backing off, steering the other way.
  if (reversingFor_ > 0) {
    reversingFor_ -= dt;
    gas = 0;
    brake = 1;  // at a standstill the brake pedal reverses
    steer = -Mathf::Clamp(bearing / limit, -1.0f, 1.0f);
    if (reversingFor_ <= 0) stuckFor_ = 0;
  } else if (gas > 0.2f && c->speed < kStuckSpeed) {
    stuckFor_ += dt;
    if (stuckFor_ > stuckTime) reversingFor_ = reverseTime;
  } else {
    stuckFor_ = 0;
  }

  steer_ = smoothedSteer ? Mathf::MoveTowards(steer_, steer, steerRate * dt) : steer;
  c->steerInput = steer_;
  c->gasInput = gas;
  c->brakeInput = brake;
  c->handbrakeInput = 0;
}

}  // namespace dw
