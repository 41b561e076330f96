#pragma once
// The drive every self-driving city car shares: an automatic gearbox that turns the drive
// wheels' rotation into engine revolutions and torque, a speed figure and a steering limit
// from those revolutions, the stop-and-reverse rule that backs a stuck car out, and the step
// that hands steering, motor and brake torque to the wheel colliders. Traffic (carBotScript)
// and the police car derive from it, so the field names below are the components' own.
//
// A driver fills inputSteer / inputTorque and RelativeWaypointPosition, then per fixed step
// calls ShiftGears, CalculateStiffness and SetValuesToColliders in that order.
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace dw {

class AudioSource;
class WheelCollider;

class TrafficDrive {
 public:
  std::vector<Ref<WheelCollider>> wColDrive;  // driven wheels
  std::vector<Ref<WheelCollider>> wColSteer;  // steered wheels
  std::vector<Ref<WheelCollider>> wColAll;    // wheels the brake pass acts on

  float sqrvelz = 0;  // m²/s², forward velocity in the car's frame, squared
  float sqrVelx = 0;  // m²/s², sideways, squared
  std::vector<float> gearRatio;  // first gear first; no reverse gear; none may be 0
  int currentGear = 0;
  float maxEngineTorque = 500;  // N m at the top of the torque ramp
  float minEngineTorque = 250;  // N m at and below the bottom of the ramp
  float engineTorque = 0;       // N m, chosen by the gearbox
  float maxEngineRPM = 5000;    // rpm: shift up, top of the ramp
  float minEngineRPM = 2850;    // rpm: shift down
  float xxEngineRPM = 700;      // rpm: bottom of the ramp, engine sound idle
  float engineRPM = 0;          // rpm
  float carSpeedKPH = 0;        // the wheel speed figure (see CalculateStiffness)
  float steer = 0;              // degrees, this step's steering limit
  float maxSteer = 40;          // degrees at low speed
  float minSteer = 10;          // degrees, the lowest limit
  float maxBrake = 5000;        // N m, full brake
  float minBrake = 50;          // N m, drag brake
  float inputSteer = 0;         // -1 .. 1
  float inputTorque = 0;        // -1 .. 1; below 0 brakes or reverses
  Vec3 RelativeWaypointPosition;  // the waypoint in the car's frame, at the car's height
  float averageWheelRPM = 0;    // rpm, sum over the drive wheels
  int wheelDriveCount = 0;
  float shiftDelay = 0.01f;     // s in neutral after a shift
  float deltaTimeShift = 1;     // s after a shift before one the other way
  bool isNeutral = false;
  bool canShiftUp = true;
  bool canShiftDown = true;
  float startTimeShiftUp = 0;    // s, last shift down
  float startTimeShiftDown = 0;  // s, last shift up
  float startTimeShiftDelay = 0;  // s, last shift
  float hitPoints = 1000;
  bool isAlife = true;
  bool isStop = false;
  float stopCount = 2;   // s stopped before reversing
  bool isRear = false;
  float rearCount = 1;   // s of reversing
  float stopTime = 0;    // s, last moving or became stopped
  float rearTime = 0;    // s, reversing began
  Vec3 relativeVelocity;  // m/s, the body's velocity in the car's frame
  bool isObstacle = false;

  // The traffic car's speed figure counts half a wheel turn per revolution; the police car's
  // counts it whole and so reads twice as fast for the same rotation.
  float speedFigureScale = 0.5f;
  // The police car's engine note may rise past its top pitch; traffic caps it at 1.
  bool capEnginePitch = true;
  // N m on a drive wheel spinning far past the top revolutions (the police car holds it hard).
  float overRevBrake = 1000;
  // Throttle against the direction of travel brakes by maxBrake × |inputTorque| in traffic;
  // the police car brakes with the whole of maxBrake.
  bool brakeByInput = true;

  // Steering towards a point in the car's frame: its sideways share, 0 when the point is the
  // car itself (no direction to steer to).
  static float SteerTowards(Vec3 relative);

  // The automatic gearbox; `engineSound` (may be null) gets the pitch of the revolutions.
  void ShiftGears(float now, AudioSource* engineSound);
  // The same from a drive wheels' mean rpm already measured.
  void ShiftGearsAt(float now, float meanWheelRPM, AudioSource* engineSound);
  // Velocity in the car's frame and the first drive wheel's radius give sqrvelz, the speed
  // figure and the steering limit.
  void CalculateStiffness(Vec3 localVelocity, float driveWheelRadius);
  // Backs the car out after stopCount seconds with its forward speed² below `threshold`.
  void StopAndReverse(float now, float threshold);
  // Steering, motor and brake torque to the wheels. A dead car gets no drive and full brake.
  // The obstacle rule brakes a car whose isObstacle is set (a driver without a look-ahead
  // never sets it).
  void SetValuesToColliders();
  void ifAlife();

  template <class T>
  static void ReflectDrive(T& t) {
    t.field("wColDrive", &TrafficDrive::wColDrive)
        .field("wColSteer", &TrafficDrive::wColSteer)
        .field("wColAll", &TrafficDrive::wColAll)
        .field("gearRatio", &TrafficDrive::gearRatio)
        .field("currentGear", &TrafficDrive::currentGear)
        .field("maxEngineTorque", &TrafficDrive::maxEngineTorque)
        .field("minEngineTorque", &TrafficDrive::minEngineTorque)
        .field("maxEngineRPM", &TrafficDrive::maxEngineRPM)
        .field("minEngineRPM", &TrafficDrive::minEngineRPM)
        .field("xxEngineRPM", &TrafficDrive::xxEngineRPM)
        .field("maxSteer", &TrafficDrive::maxSteer)
        .field("minSteer", &TrafficDrive::minSteer)
        .field("maxBrake", &TrafficDrive::maxBrake)
        .field("minBrake", &TrafficDrive::minBrake)
        .field("shiftDelay", &TrafficDrive::shiftDelay)
        .field("deltaTimeShift", &TrafficDrive::deltaTimeShift)
        .field("hitPoints", &TrafficDrive::hitPoints)
        .field("isAlife", &TrafficDrive::isAlife)
        .field("stopCount", &TrafficDrive::stopCount)
        .field("rearCount", &TrafficDrive::rearCount);
  }

 private:
  float gear() const;  // the current gear's ratio, 1 with no gears
};

}  // namespace dw
