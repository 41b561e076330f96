#include "traffic/TrafficDrive.h"

#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/physics/WheelCollider.h"

namespace dw {

float TrafficDrive::SteerTowards(Vec3 relative) {
  const float length = relative.Magnitude();
  if (!(length > 1e-4f) || !std::isfinite(length)) return 0;
  return Mathf::Clamp(relative.x / length, -1.0f, 1.0f);
}

float TrafficDrive::gear() const {
  if (gearRatio.empty()) return 1;
  return gearRatio[static_cast<size_t>(Mathf::Clamp(currentGear, 0, static_cast<int>(gearRatio.size()) - 1))];
}

void TrafficDrive::ShiftGears(float now, AudioSource* engineSound) {
  averageWheelRPM = 0;
  wheelDriveCount = 0;
  for (const Ref<WheelCollider>& w : wColDrive) {
    if (!w) continue;
    averageWheelRPM += w->rpm();
    ++wheelDriveCount;
  }
  ShiftGearsAt(now, wheelDriveCount > 0 ? averageWheelRPM / static_cast<float>(wheelDriveCount) : 0.0f, engineSound);
}

void TrafficDrive::ShiftGearsAt(float now, float meanWheelRPM, AudioSource* engineSound) {
  engineRPM = meanWheelRPM * gear();

  if (engineSound) {
    const float pitch = std::fabs(engineRPM) < xxEngineRPM ? 0.3f : std::fabs(engineRPM / maxEngineRPM);
    engineSound->pitch = capEnginePitch ? std::fmin(pitch, 1.0f) : pitch;
  }

  const int gears = static_cast<int>(gearRatio.size());
  if (engineRPM > maxEngineRPM) {
    // Over the top in the top gear: nothing left to shift to, so the engine gives nothing.
    if (currentGear >= gears - 1) {
      engineTorque = 0.01f;
      return;
    }
    if (canShiftUp) {
      currentGear += 1;
      isNeutral = true;
      canShiftDown = false;
      startTimeShiftDown = now;
      startTimeShiftDelay = now;
    }
  } else if (engineRPM < minEngineRPM && currentGear > 0 && canShiftDown) {
    currentGear -= 1;
    isNeutral = true;
    canShiftUp = false;
    startTimeShiftUp = now;
    startTimeShiftDelay = now;
    engineTorque = 0.01f;
  }

  // Torque rises in a straight line from minEngineTorque at the idle threshold to
  // maxEngineTorque at the shift-up point; outside that band (reversing included) the engine
  // gives its floor.
  if (engineRPM > xxEngineRPM && std::fabs(engineRPM) < maxEngineRPM) {
    engineTorque = isNeutral ? 0.01f
                             : minEngineTorque + (maxEngineTorque - minEngineTorque) * (engineRPM - xxEngineRPM) /
                                                     (maxEngineRPM - xxEngineRPM);
  } else {
    engineTorque = minEngineTorque;
  }
  if (carSpeedKPH < -40) engineTorque = 0;

  if (now > startTimeShiftUp + deltaTimeShift) canShiftUp = true;
  if (now > startTimeShiftDown + deltaTimeShift) canShiftDown = true;
  if (now > startTimeShiftDelay + shiftDelay) isNeutral = false;

  if (std::fabs(engineRPM) > maxEngineRPM) engineTorque = 0.01f;
}

void TrafficDrive::CalculateStiffness(Vec3 localVelocity, float driveWheelRadius) {
  relativeVelocity = localVelocity;
  sqrvelz = localVelocity.z * localVelocity.z;
  sqrVelx = localVelocity.x * localVelocity.x;
  // Drive wheel rpm × circumference (2π r, with π as 3.14) × 60 / 1000: km/h at the wheel,
  // scaled by the driver's figure scale.
  carSpeedKPH = engineRPM / gear() * speedFigureScale * driveWheelRadius * 2 * 3.14f * 60 / 1000;
  steer = maxSteer;
  if (std::fabs(carSpeedKPH) > 10) steer = maxSteer - std::fabs(carSpeedKPH) / 3;
  if (steer < minSteer) steer = minSteer;
}

void TrafficDrive::StopAndReverse(float now, float threshold) {
  if (sqrvelz >= threshold) {
    stopTime = now;
    isStop = false;
  } else if (!isStop) {
    isStop = true;
    stopTime = now;
  } else if (now - stopTime > stopCount && !isRear) {
    inputTorque = -1;
    inputSteer = -SteerTowards(RelativeWaypointPosition);  // away from the waypoint's side
    isRear = true;
    rearTime = now;
  }
  if (isRear && now - rearTime > rearCount) {
    isRear = false;
    isStop = false;
  }
}

void TrafficDrive::SetValuesToColliders() {
  if (!isAlife) {
    // A wreck neither drives nor rolls away.
    for (auto* wheels : {&wColDrive, &wColAll})
      for (const Ref<WheelCollider>& w : *wheels)
        if (w) {
          w->motorTorque = 0;
          w->brakeTorque = maxBrake;
        }
    return;
  }
  const float throttle = std::isfinite(inputTorque) ? Mathf::Clamp(inputTorque, -1.0f, 1.0f) : 0.0f;
  const float steering = std::isfinite(inputSteer) ? Mathf::Clamp(inputSteer, -1.0f, 1.0f) : 0.0f;
  for (const Ref<WheelCollider>& w : wColSteer)
    if (w) w->steerAngle = steer * steering;

  const float ratio = gear();
  const float driveCount = static_cast<float>(wColDrive.size());
  for (const Ref<WheelCollider>& w : wColDrive) {
    if (!w) continue;
    w->motorTorque = engineTorque * ratio * throttle / driveCount;
    // A wheel spinning far past what the top revolutions allow is held back.
    w->brakeTorque = w->rpm() > maxEngineRPM / ratio + 500 ? overRevBrake : minBrake;
  }
  const float brake = brakeByInput ? maxBrake * std::fabs(throttle) : maxBrake;
  for (const Ref<WheelCollider>& w : wColAll) {
    if (!w) continue;
    if (isObstacle) {
      w->brakeTorque = maxBrake;
    } else if (throttle < 0) {
      // Braking while still rolling forward; once stopped the negative torque reverses.
      if (carSpeedKPH > 0) {
        w->motorTorque = 0;
        w->brakeTorque = brake;
      } else {
        w->brakeTorque = 0;
      }
    } else if (throttle > 0) {
      if (carSpeedKPH < 0) {
        w->motorTorque = 0;
        w->brakeTorque = brake;
      } else {
        w->brakeTorque = 0;
      }
    } else {
      w->brakeTorque = minBrake;
    }
  }
}

void TrafficDrive::ifAlife() {
  if (hitPoints < 0) {
    isAlife = false;
    hitPoints = -1;
  }
}

}  // namespace dw
