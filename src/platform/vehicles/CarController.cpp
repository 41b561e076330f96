#include "platform/vehicles/CarController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Renderer.h"

namespace dw {

DW_COMPONENT(CarController)

namespace {
constexpr float kMsToKmh = 3.6f;
constexpr float kLoadSmoothing = 0.1f;  // s
constexpr float kRPMSmoothing = 0.1f;   // s, the engine's inertia as the read-out shows it
}  // namespace

float CarEngineSettings::Torque(float rpm) const {
  if (rpm >= maxRPM) return 0.0f;  // the limiter
  rpm = std::max(rpm, idleRPM);
  // Two half-parabolas meeting at the peak: f = 1 - (1 - f_end) x², x the distance from the
  // peak as a fraction of the way to that side's end (idle or limiter).
  float fall, x;
  if (rpm <= peakTorqueRPM) {
    fall = 1.0f - idleTorque;
    x = peakTorqueRPM > idleRPM ? (peakTorqueRPM - rpm) / (peakTorqueRPM - idleRPM) : 0.0f;
  } else {
    fall = 1.0f - limiterTorque;
    x = maxRPM > peakTorqueRPM ? (rpm - peakTorqueRPM) / (maxRPM - peakTorqueRPM) : 0.0f;
  }
  return maxTorque * (1.0f - fall * x * x);
}

float CarController::SteerLimit(float kmh) const {
  float t = steering.highSpeedSteerSpeed > 0 ? kmh / steering.highSpeedSteerSpeed : 1.0f;
  return Mathf::Lerp(steering.maxSteerAngle, steering.highSpeedSteerAngle, t);
}

void CarController::ShiftUp() {
  if (direction > 0 && currentGear + 1 < static_cast<int>(gearbox.gearRatios.size())) StartShift(currentGear + 1);
}

void CarController::ShiftDown() {
  if (direction > 0 && currentGear > 0) StartShift(currentGear - 1);
}

void CarController::StartShift(int gear) {
  currentGear = gear;
  changingGear = true;
  shiftTimer_ = gearbox.shiftTime;
}

void CarController::Start() { FindParts(); }

void CarController::FindParts() {
  partsFound_ = true;
  rigid_ = GetComponent<Rigidbody>();
  if (!rigid_) rigid_ = GetComponentInParent<Rigidbody>();
  if (rigid_ && useCenterOfMass) rigid_->SetCenterOfMass(centerOfMass);
  if (wheels.empty()) {
    // No wheel list in the data: every wheel collider under the car, front ones steering, rear
    // ones driven and on the handbrake.
    for (WheelCollider* w : gameObject().GetComponentsInChildren<WheelCollider>(true)) {
      CarWheel cw;
      cw.collider = w;
      float z = transform().InverseTransformPoint(w->transform().TransformPoint(w->center)).z;
      cw.steer = z > 0;
      cw.power = cw.handbrake = z <= 0;
      wheels.push_back(cw);
    }
  }
  poweredCount_ = 0;
  sidewaysStiffness_.assign(wheels.size(), 1.0f);
  load_.assign(wheels.size(), 0.0f);
  for (size_t i = 0; i < wheels.size(); ++i) {
    CarWheel& w = wheels[i];
    if (w.power) ++poweredCount_;
    if (w.collider) sidewaysStiffness_[i] = w.collider->sidewaysFriction.stiffness;
    if (!w.model && !w.modelPath.empty()) w.model = transform().Find(w.modelPath);
  }
  if (useEngineSound && !engineSound) engineSound = GetComponent<AudioSource>();
}

void CarController::RepairIfAsked() {
  if (!repairNow) return;
  repairNow = false;
  // Listeners on switched-off parts too: a part hidden by damage is restored with the rest.
  for (RepairListener* l : gameObject().GetComponentsInChildren<RepairListener>(true)) l->OnRepair();
}

float CarController::DrivenWheelRPM() const {
  float sum = 0;
  int n = 0;
  for (const CarWheel& w : wheels)
    if (w.power && w.collider) {
      sum += w.collider->rpm();
      ++n;
    }
  return n > 0 ? sum / static_cast<float>(n) : 0.0f;
}

void CarController::FixedUpdate() {
  if (!partsFound_) FindParts();
  RepairIfAsked();
  Rigidbody* body = rigid_.get();
  if (!body) return;
  const float dt = time().deltaTime;

  // 1. The body.
  const Vec3 velocity = body->velocity();
  forwardSpeed_ = Vec3::Dot(velocity, transform().forward());
  speed = std::fabs(forwardSpeed_) * kMsToKmh;
  const float signedKmh = forwardSpeed_ * kMsToKmh;
  // A car nobody drives that has come to rest (a wreck, a parked car) sleeps: the torques of
  // its last step (no drive, its rolling resistance) hold until something wakes it.
  if (!canControl && body->IsSleeping()) return;

  // 2. Pedals. Negative gas counts as none: an axis pulled back is not a brake here.
  float gas = Mathf::Clamp01(gasInput);
  float brake = Mathf::Clamp01(brakeInput);
  float hand = Mathf::Clamp01(handbrakeInput);
  float steer = Mathf::Clamp(steerInput, -1.0f, 1.0f);
  if (!canControl) gas = brake = hand = steer = 0;
  // Braking at a standstill selects reverse; gas at a standstill selects forward again. In
  // between the pedals keep their meaning for the direction the car is in, so a car rolling
  // backwards brakes on the gas pedal instead of lurching forward.
  const float engage = brakes.reverseEngageSpeed;
  if (direction > 0 && brake > 0 && gas <= 0 && signedKmh < engage) {
    direction = -1;
    currentGear = 0;
    changingGear = false;
  } else if (direction < 0 && gas > 0 && brake <= 0 && signedKmh > -engage) {
    direction = 1;
    currentGear = 0;
    changingGear = false;
  }
  float throttle = direction > 0 ? gas : brake;
  const float pedalBrake = direction > 0 ? brake : gas;
  throttle = std::max(throttle, Mathf::Clamp01(idleInput) * 0.1f);

  // 3. Engine speed and the gearbox. With the clutch engaged the engine turns at the driven
  // wheels' rpm times the overall ratio; below launchRPM the clutch slips and lets the engine
  // rev to where it pulls (more the harder the gas is pressed), as a driver pulling away does.
  const int gears = static_cast<int>(gearbox.gearRatios.size());
  currentGear = gears > 0 ? Mathf::Clamp(currentGear, 0, gears - 1) : 0;
  const float gearRatio = direction > 0 ? (gears > 0 ? gearbox.gearRatios[static_cast<size_t>(currentGear)] : 1.0f)
                                        : gearbox.reverseRatio;
  const float overall = gearRatio * gearbox.finalDrive;
  // Smoothed like the loads: a driven wheel that slips for a step is not the engine revving.
  wheelRPM_ = Mathf::Lerp(wheelRPM_, std::fabs(DrivenWheelRPM()), dt / kRPMSmoothing);
  const float tiedRPM = wheelRPM_ * overall;
  const float slipRPM = engine.idleRPM + throttle * (engine.launchRPM - engine.idleRPM);
  engineRPM = engineRunning ? std::min(std::max(tiedRPM, slipRPM), engine.maxRPM * 1.05f) : 0.0f;

  if (changingGear) {
    shiftTimer_ -= dt;
    if (shiftTimer_ <= 0) changingGear = false;
  } else if (direction > 0 && !semiAutomaticGear) {
    // Up at shiftUpRPM while pulling; down at shiftDownRPM. An up-shift lands at
    // shiftUpRPM * next/this ratio, which the defaults keep above shiftDownRPM.
    if (tiedRPM > gearbox.shiftUpRPM && currentGear + 1 < gears && throttle > 0)
      StartShift(currentGear + 1);
    else if (tiedRPM < gearbox.shiftDownRPM && currentGear > 0)
      StartShift(currentGear - 1);
  }

  // 4. Drive torque at the wheels: curve * throttle, through the gearbox, shared by the
  // driven wheels. It fades out over the last 5 km/h below the speed limit, so the car settles
  // at the limit instead of bouncing off a hard cut.
  float engineTorque = 0;
  const bool driving = canControl && engineRunning && !changingGear && fuelInput > 0 && poweredCount_ > 0;
  if (driving && throttle > 0) {
    engineTorque = engine.Torque(engineRPM) * throttle * Mathf::Clamp01(fuelInput) *
                   (1.0f + engine.boostTorque * Mathf::Clamp01(boostInput));
    const float limit = direction > 0 ? maxSpeed : maxReverseSpeed;
    engineTorque *= Mathf::Clamp01((limit - speed) / 5.0f);
  }
  const float clutch = 1.0f - Mathf::Clamp01(clutchInput);
  const float wheelDrive = poweredCount_ > 0
                               ? engineTorque * overall * gearbox.efficiency * clutch / static_cast<float>(poweredCount_)
                               : 0.0f;
  // Off throttle the engine's own friction holds the driven wheels back through the gears.
  const float engineBrake = (canControl && engineRunning && throttle <= 0 && poweredCount_ > 0)
                                ? engine.engineBraking * engine.maxTorque * overall * clutch / static_cast<float>(poweredCount_)
                                : 0.0f;

  // 5. Steering: the input is followed at steerSpeed locks a second, and full lock narrows
  // from maxSteerAngle at a standstill to highSpeedSteerAngle at speed, where a full turn
  // would spin the car.
  steer_ = Mathf::MoveTowards(steer_, steer, steering.steerSpeed * dt);
  steerAngle_ = steer_ * SteerLimit(speed);

  for (size_t i = 0; i < wheels.size(); ++i) {
    CarWheel& w = wheels[i];
    WheelCollider* wc = w.collider.get();
    if (!wc) continue;
    // What the tyre can hold at its load: grip 300 is a friction coefficient of 1, so
    // torque = curve peak / 300 * load * radius. Brake and drive within it keep the tyre on
    // its peak instead of sliding. In the air there is nothing to hold against.
    // The load is smoothed over about 0.1 s: the suspension's push changes from step to step
    // as the body rocks on its springs, and a limit that followed it would let the wheels spin
    // up on every light step.
    WheelHit hit;
    const bool grounded = wc->GetGroundHit(hit);
    load_[i] = Mathf::Lerp(load_[i], grounded ? hit.force : 0.0f, dt / kLoadSmoothing);
    const float gripTorque =
        wc->forwardFriction.extremumValue * wc->forwardFriction.stiffness / 300.0f * load_[i] * wc->radius;

    // Past the curve's peak slip the wheel is spinning up (negative slip) or locking
    // (positive): the limit alone cannot catch a wheel that already went, so the drive is
    // halved and the brake let off for the step, as traction control and ABS pulse.
    const float peakSlip = wc->forwardFriction.extremumSlip;
    float motor = w.power ? wheelDrive * static_cast<float>(direction) : 0.0f;
    if (brakes.tractionControl) {
      if (std::fabs(motor) > gripTorque) motor = std::copysign(gripTorque, motor);
      if (grounded && hit.forwardSlip * motor < 0 && std::fabs(hit.forwardSlip) > peakSlip) motor *= 0.5f;
    }
    float brakeT = brakes.brakeTorque * pedalBrake;
    if (brakes.antiLock) {
      brakeT = std::min(brakeT, gripTorque);
      if (grounded && std::fabs(hit.forwardSlip) > peakSlip) brakeT = 0;
    }
    brakeT += brakes.rollingResistance;
    if (w.power) brakeT += engineBrake;
    if (w.handbrake) brakeT += brakes.handbrakeTorque * hand;
    wc->motorTorque = motor;
    wc->brakeTorque = brakeT;
    wc->steerAngle = w.steer ? steerAngle_ : 0.0f;
    if (w.handbrake)
      wc->sidewaysFriction.stiffness = sidewaysStiffness_[i] * Mathf::Lerp(1.0f, brakes.handbrakeSidewaysGrip, hand);
  }

  // Air drag, against the velocity, growing with its square. Not at a crawl: there it is
  // nothing (a thousandth of a newton), and pushing a body keeps it from falling asleep.
  constexpr float kNoDragBelow = 0.05f;  // m/s
  const float v = velocity.Magnitude();
  if (dragCoefficient > 0 && v > kNoDragBelow) body->AddForce(velocity * (-dragCoefficient * v));
}

void CarController::Update() {
  if (!partsFound_) FindParts();
  RepairIfAsked();  // also while the game is paused and no fixed step runs
  // The visible wheels follow their colliders for the screen only.
  const bool seen = world().service<Renderer>().drawsAnything();
  for (CarWheel& w : wheels) {
    if (!seen) break;
    if (!w.model || !w.collider) continue;
    Vec3 p;
    Quat q;
    w.collider->GetWorldPose(p, q);
    w.model->SetPositionAndRotation(p, q);
  }
  if (AudioSource* s = engineSound.get(); s && useEngineSound) {
    float t = Mathf::InverseLerp(engine.idleRPM, engine.maxRPM, engineRPM);
    s->pitch = Mathf::Lerp(idlePitch, maxRPMPitch, t);
  }
}

}  // namespace dw
