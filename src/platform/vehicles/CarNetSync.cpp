/*
 * Takes a flat snapshot of a car's driving state for sending and puts a received one onto a copy.
 * Receive merely stores the snapshot; FixedUpdate writes it to the car on each fixed step while
 * isRemote is set, so between arrivals the copy goes on with the last state.
 */
#include "platform/vehicles/CarNetSync.h"

#include "platform/data/Reflection.h"

namespace dw {

DW_COMPONENT(CarNetSync)

CarNetState CarNetState::Capture(const CarController& c) {
  // speed and engineRPM are not carried: the copy's own CarController works them out.
  CarNetState s;
  s.gasInput = c.gasInput;
  s.brakeInput = c.brakeInput;
  s.steerInput = c.steerInput;
  s.handbrakeInput = c.handbrakeInput;
  s.boostInput = c.boostInput;
  s.clutchInput = c.clutchInput;
  s.idleInput = c.idleInput;
  s.currentGear = c.currentGear;
  s.direction = c.direction;
  s.changingGear = c.changingGear;
  s.semiAutomaticGear = c.semiAutomaticGear;
  s.fuelInput = c.fuelInput;
  s.engineRunning = c.engineRunning;
  s.lowBeamHeadLightsOn = c.lowBeamHeadLightsOn;
  s.highBeamHeadLightsOn = c.highBeamHeadLightsOn;
  s.indicatorsOn = c.indicatorsOn;
  return s;
}

void CarNetState::ApplyTo(CarController& c) const {
  c.gasInput = gasInput;
  c.brakeInput = brakeInput;
  c.steerInput = steerInput;
  c.handbrakeInput = handbrakeInput;
  c.boostInput = boostInput;
  c.clutchInput = clutchInput;
  c.idleInput = idleInput;
  c.currentGear = currentGear;
  c.direction = direction;
  c.changingGear = changingGear;
  c.semiAutomaticGear = semiAutomaticGear;
  c.fuelInput = fuelInput;
  c.engineRunning = engineRunning;
  c.lowBeamHeadLightsOn = lowBeamHeadLightsOn;
  c.highBeamHeadLightsOn = highBeamHeadLightsOn;
  c.indicatorsOn = indicatorsOn;
}

CarController* CarNetSync::car() {
  if (!car_) car_ = GetComponent<CarController>();
  return car_.get();
}

CarNetState CarNetSync::Send() const {
  const CarController* c = GetComponent<CarController>();
  return c ? CarNetState::Capture(*c) : CarNetState{};
}

void CarNetSync::Receive(const CarNetState& state) {
  last_ = state;
  received_ = true;
}

void CarNetSync::FixedUpdate() {
  CarController* c = car();
  if (!c || !isRemote) return;
  c->externalController = true;
  drove_ = true;
  // Until a first state arrives the car keeps its inputs instead of taking CarNetState's defaults.
  if (received_) last_.ApplyTo(*c);
}

void CarNetSync::OnDisable() {
  // drove_ limits this to a switch made here; external control set by other code stays on.
  if (CarController* c = car(); c && drove_) c->externalController = false;
  drove_ = false;
}

}  // namespace dw
