#pragma once
// The vehicle package's car: turns driver inputs into wheel torques and steer angles on four
// or more WheelColliders, with an engine torque curve, an automatic gearbox with reverse and a
// final drive. Every driver fills the same inputs: the player's touch input, derby bots, AI
// traffic and network copies. The physics (suspension, tyre friction) lives in WheelCollider.
//
// One fixed step, in this order:
//   1. read the body: signed forward speed, the speed reading in km/h;
//   2. a pending repair request goes to every RepairListener on the car, once;
//   3. pedals: braking at (near) a standstill selects reverse, and in reverse the pedals swap
//      (the brake pedal drives backwards, gas brakes), as keyboard and touch drivers expect;
//   4. engine rpm from the driven wheels through the gearbox, the automatic shift;
//   5. engine torque from the curve, through gear and final drive to the driven wheels;
//      brakes on every wheel, the handbrake on the rear ones, steering with a limit that
//      falls with speed; air drag on the body.
// With control off the car gets no drive, brake or steering from its inputs and rolls to a
// stop on its tyres' rolling resistance.
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace dw {

class AudioSource;
class Rigidbody;
class WheelCollider;

enum class IndicatorsOn : int { Off = 0, Left = 1, Right = 2, All = 3 };

// One wheel of the car and what the car does with it.
struct CarWheel {
  Ref<WheelCollider> collider;
  Ref<Transform> model;  // the visible wheel, posed from the collider each frame (optional)
  // Path from the car to the visible wheel, looked up when the car starts: for wheels that a
  // body generator builds when the car wakes, after the data's references were resolved.
  std::string modelPath;
  bool steer = false;
  bool power = false;
  bool handbrake = false;  // rear wheels
  static void Reflect(auto& t) {
    t.field("collider", &CarWheel::collider)
        .field("model", &CarWheel::model)
        .field("modelPath", &CarWheel::modelPath)
        .field("steer", &CarWheel::steer)
        .field("power", &CarWheel::power)
        .field("handbrake", &CarWheel::handbrake);
  }
};

// Something on the car that can restore its shape when the car is repaired (dents, parts).
// Components derive from it beside Behaviour; the car finds them on itself and its children.
class RepairListener {
 public:
  virtual ~RepairListener() = default;
  virtual void OnRepair() = 0;
};

// The engine's pull over its speed. The curve is a parabola through three points: idleTorque
// at idle, 1 at the peak, limiterTorque at the limiter, each side its own parabola so the peak
// is where the data says. Petrol engines look like this closely enough for a game: soft low
// down, a broad middle, falling off before the limiter.
struct CarEngineSettings {
  float maxTorque = 320.0f;       // N m at the curve's peak
  float idleRPM = 900.0f;         // rpm
  float peakTorqueRPM = 4200.0f;  // rpm
  float maxRPM = 6500.0f;         // rpm; the limiter cuts fuel here
  float idleTorque = 0.6f;        // fraction of maxTorque at idle
  float limiterTorque = 0.75f;    // fraction of maxTorque at the limiter
  float engineBraking = 0.08f;    // fraction of maxTorque that holds the driven wheels off throttle
  float boostTorque = 0.3f;       // fraction of the torque added at full boost input
  // rpm the slipping clutch lets the engine run at while the car pulls away: below it the
  // engine is not tied to the wheels, so a standing start pulls on the strong part of the curve.
  float launchRPM = 2800.0f;

  // N m at full throttle.
  float Torque(float rpm) const;

  static void Reflect(auto& t) {
    t.field("maxTorque", &CarEngineSettings::maxTorque)
        .field("idleRPM", &CarEngineSettings::idleRPM)
        .field("peakTorqueRPM", &CarEngineSettings::peakTorqueRPM)
        .field("maxRPM", &CarEngineSettings::maxRPM)
        .field("idleTorque", &CarEngineSettings::idleTorque)
        .field("limiterTorque", &CarEngineSettings::limiterTorque)
        .field("engineBraking", &CarEngineSettings::engineBraking)
        .field("boostTorque", &CarEngineSettings::boostTorque)
        .field("launchRPM", &CarEngineSettings::launchRPM);
  }
};

// Wheel torque = engine torque * gear ratio * finalDrive * efficiency, shared by the driven
// wheels; wheel rpm * gear ratio * finalDrive = engine rpm. The defaults put the up-shifts at
// about 45, 75, 105 and 140 km/h on 0.36 m wheels and leave fifth long enough for 180 km/h.
struct CarGearboxSettings {
  std::vector<float> gearRatios{4.1f, 2.5f, 1.76f, 1.32f, 1.03f};  // forward gears, first first
  float reverseRatio = 3.8f;
  float finalDrive = 4.1f;
  float efficiency = 0.9f;      // fraction of the engine's torque that reaches the wheels
  float shiftUpRPM = 5600.0f;   // rpm
  float shiftDownRPM = 2600.0f; // rpm; below the rpm an up-shift lands on, so shifts do not hunt
  float shiftTime = 0.2f;       // s without drive while the gear changes

  static void Reflect(auto& t) {
    t.field("gearRatios", &CarGearboxSettings::gearRatios)
        .field("reverseRatio", &CarGearboxSettings::reverseRatio)
        .field("finalDrive", &CarGearboxSettings::finalDrive)
        .field("efficiency", &CarGearboxSettings::efficiency)
        .field("shiftUpRPM", &CarGearboxSettings::shiftUpRPM)
        .field("shiftDownRPM", &CarGearboxSettings::shiftDownRPM)
        .field("shiftTime", &CarGearboxSettings::shiftTime);
  }
};

struct CarSteeringSettings {
  float maxSteerAngle = 35.0f;        // degrees at a standstill
  float highSpeedSteerAngle = 10.0f;  // degrees at highSpeedSteerSpeed and above
  float highSpeedSteerSpeed = 120.0f; // km/h
  float steerSpeed = 5.0f;            // full locks per second the wheels turn at

  static void Reflect(auto& t) {
    t.field("maxSteerAngle", &CarSteeringSettings::maxSteerAngle)
        .field("highSpeedSteerAngle", &CarSteeringSettings::highSpeedSteerAngle)
        .field("highSpeedSteerSpeed", &CarSteeringSettings::highSpeedSteerSpeed)
        .field("steerSpeed", &CarSteeringSettings::steerSpeed);
  }
};

struct CarBrakeSettings {
  float brakeTorque = 2500.0f;      // N m per wheel at full brake
  float handbrakeTorque = 5000.0f;  // N m per handbrake wheel, enough to lock it
  // Fraction of their sideways grip the handbrake wheels keep while it is pulled, so the tail
  // comes round as drivers expect of a handbrake turn.
  float handbrakeSidewaysGrip = 0.6f;
  float rollingResistance = 40.0f;  // N m per wheel, always: a car left alone rolls to a stop
  // Below this forward speed the brake pedal selects reverse (and gas, in reverse, forward).
  float reverseEngageSpeed = 1.5f;  // km/h
  // Keep the brake torque within what the tyre can hold at its load, so the wheels do not lock
  // and the car stops on its peak grip rather than sliding on the curve's asymptote.
  bool antiLock = true;
  // The same limit on drive torque, so a standing start does not light up the driven wheels.
  bool tractionControl = true;

  static void Reflect(auto& t) {
    t.field("brakeTorque", &CarBrakeSettings::brakeTorque)
        .field("handbrakeTorque", &CarBrakeSettings::handbrakeTorque)
        .field("handbrakeSidewaysGrip", &CarBrakeSettings::handbrakeSidewaysGrip)
        .field("rollingResistance", &CarBrakeSettings::rollingResistance)
        .field("reverseEngageSpeed", &CarBrakeSettings::reverseEngageSpeed)
        .field("antiLock", &CarBrakeSettings::antiLock)
        .field("tractionControl", &CarBrakeSettings::tractionControl);
  }
};

class CarController : public Behaviour {
 public:
  // ---- tuning (scene data) ----------------------------------------------------------------
  // Empty: every WheelCollider under the car; those ahead of the body's centre steer, those
  // behind are driven and take the handbrake.
  std::vector<CarWheel> wheels;
  CarEngineSettings engine;
  CarGearboxSettings gearbox;
  CarSteeringSettings steering;
  CarBrakeSettings brakes;
  float maxSpeed = 180.0f;         // km/h; drive fades out over the last few km/h
  float maxReverseSpeed = 30.0f;   // km/h
  float dragCoefficient = 0.4f;    // N per (m/s)², air drag on the body (½ ρ Cd A)
  // Local centre of mass given to the body when the car starts. A body box puts it at the
  // box's middle, far above where engine and axles put it on a real car, and the car then
  // rolls over in a hard turn; useCenterOfMass off leaves the body's own.
  bool useCenterOfMass = true;
  Vec3 centerOfMass{0.0f, 0.45f, 0.0f};  // m, in the car's frame
  // The engine's loop: its pitch follows the rpm. Empty: the AudioSource on the car's object,
  // if it has one; a car without one is silent.
  bool useEngineSound = true;
  Ref<AudioSource> engineSound;
  float idlePitch = 0.6f;          // pitch at idle rpm
  float maxRPMPitch = 1.9f;        // pitch at the limiter

  // ---- switches ----------------------------------------------------------------------------
  bool canControl = true;          // off: no drive, no steering input; the car rolls to a stop
  // On: the car takes its inputs only from what the network writes; local input components
  // (touch, keyboard) leave it alone.
  bool externalController = false;
  // Set to ask every RepairListener on the car to restore its shape; clears itself.
  bool repairNow = false;

  // ---- inputs (every driver writes these) --------------------------------------------------
  float gasInput = 0;        // 0..1 (negative values count as 0)
  float brakeInput = 0;      // 0..1; at a standstill it engages reverse
  float steerInput = 0;      // -1 (left) .. 1 (right)
  float handbrakeInput = 0;  // 0..1
  float boostInput = 0;      // 0..1, extra torque (engine.boostTorque)
  float clutchInput = 0;     // 0..1, 1 = clutch pressed: the engine is cut off from the wheels
  float idleInput = 0;       // 0..1, throttle the engine holds on its own with no gas
  float fuelInput = 1;       // 0..1, fuel reaching the engine; 0 starves it

  // ---- state (read by the game; written on network copies) ---------------------------------
  int currentGear = 0;        // 0-based forward gear (0 while reversing)
  int direction = 1;          // 1 forward, -1 reverse
  bool changingGear = false;
  // On: the gearbox changes gear only when asked (ShiftUp, ShiftDown); off: by itself.
  bool semiAutomaticGear = false;
  bool engineRunning = true;
  bool lowBeamHeadLightsOn = false;
  bool highBeamHeadLightsOn = false;
  IndicatorsOn indicatorsOn = IndicatorsOn::Off;
  float engineRPM = 0;        // rpm
  float speed = 0;            // km/h along the car's forward axis, always >= 0

  Rigidbody* rigidbody() const { return rigid_.get(); }
  // m/s along the car's forward axis, negative while rolling backwards.
  float forwardSpeed() const { return forwardSpeed_; }
  // The steer angle the steering wheels were given in the last step, degrees.
  float steerAngle() const { return steerAngle_; }
  // The steering limit at a speed (km/h), degrees.
  float SteerLimit(float kmh) const;
  void ShiftUp();
  void ShiftDown();

  void Start() override;
  void FixedUpdate() override;
  void Update() override;

  static void Reflect(auto& t) {
    t.field("wheels", &CarController::wheels)
        .field("engine", &CarController::engine)
        .field("gearbox", &CarController::gearbox)
        .field("steering", &CarController::steering)
        .field("brakes", &CarController::brakes)
        .field("maxSpeed", &CarController::maxSpeed)
        .field("maxReverseSpeed", &CarController::maxReverseSpeed)
        .field("dragCoefficient", &CarController::dragCoefficient)
        .field("useCenterOfMass", &CarController::useCenterOfMass)
        .field("centerOfMass", &CarController::centerOfMass)
        .field("useEngineSound", &CarController::useEngineSound)
        .field("engineSound", &CarController::engineSound)
        .field("idlePitch", &CarController::idlePitch)
        .field("maxRPMPitch", &CarController::maxRPMPitch)
        .field("canControl", &CarController::canControl)
        .field("externalController", &CarController::externalController)
        .field("semiAutomaticGear", &CarController::semiAutomaticGear)
        .field("engineRunning", &CarController::engineRunning)
        .field("lowBeamHeadLightsOn", &CarController::lowBeamHeadLightsOn)
        .field("highBeamHeadLightsOn", &CarController::highBeamHeadLightsOn)
        .op("ShiftUp", &CarController::ShiftUp)
        .op("ShiftDown", &CarController::ShiftDown);
  }

 private:
  void FindParts();
  void RepairIfAsked();
  void StartShift(int gear);
  float DrivenWheelRPM() const;

  Ref<Rigidbody> rigid_;
  bool partsFound_ = false;
  std::vector<float> sidewaysStiffness_;  // each wheel's own, before the handbrake scales it
  std::vector<float> load_;               // N, each wheel's smoothed suspension push
  float wheelRPM_ = 0;                    // rpm of the driven wheels, smoothed
  float forwardSpeed_ = 0;   // m/s
  float steer_ = 0;          // -1..1, the steering's position as it follows the input
  float steerAngle_ = 0;     // degrees
  float shiftTimer_ = 0;     // s left of the gear change
  int poweredCount_ = 0;
};

}  // namespace dw
