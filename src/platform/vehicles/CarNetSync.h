#pragma once
// The package's per-car network component. On the device that owns a car it reads the car's
// driving state for whoever sends it; on a device that holds a copy (isRemote) it drives the
// copy from the last state received, through the car's external input, so the copy's own
// input components leave it alone. Switched off it does nothing at all: cars spawned as
// traffic, or shown in the garage, switch it off.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/vehicles/CarController.h"

namespace dw {

// The sixteen driving values a copy of a car receives, in the order they travel.
struct CarNetState {
  float gasInput = 0, brakeInput = 0, steerInput = 0, handbrakeInput = 0;
  float boostInput = 0, clutchInput = 0, idleInput = 0;
  int currentGear = 0;
  int direction = 1;
  bool changingGear = false, semiAutomaticGear = false;
  float fuelInput = 1;
  bool engineRunning = true;
  bool lowBeamHeadLightsOn = false, highBeamHeadLightsOn = false;
  IndicatorsOn indicatorsOn = IndicatorsOn::Off;

  static CarNetState Capture(const CarController& car);
  void ApplyTo(CarController& car) const;
  bool operator==(const CarNetState&) const = default;
};

class CarNetSync : public Behaviour {
 public:
  bool isRemote = false;  // this device holds a copy of someone else's car

  // The car's state as the owner sends it.
  CarNetState Send() const;
  // What arrived for a copy; applied from the next fixed step on.
  void Receive(const CarNetState& state);
  bool received() const { return received_; }

  void FixedUpdate() override;
  void OnDisable() override;

  static void Reflect(auto& t) { t.field("isRemote", &CarNetSync::isRemote); }

 private:
  CarController* car();
  Ref<CarController> car_;
  CarNetState last_;
  bool received_ = false;
  bool drove_ = false;  // this component switched the car's external input on
};

}  // namespace dw
