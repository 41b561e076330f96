// A networked copy of a car follows what arrives; the owner's state is what goes out.
#include <gtest/gtest.h>

#include "VehicleFixture.h"
#include "platform/vehicles/CarNetSync.h"

namespace dw::test {
namespace {

// Plays the local player: it writes full gas every fixed step unless the car is marked as driven
// from outside. A gas reading of 0 after some steps therefore shows that the mark held.
class LocalThrottle : public Behaviour {
 public:
  void FixedUpdate() override {
    auto* car = GetComponent<CarController>();
    if (car && !car->externalController) car->gasInput = 1;
  }
};

}  // namespace

TEST(CarNetSync, OwnerSendsTheSixteenValues) {
  VehicleWorld w;
  CarController& c = *w.car;
  c.gasInput = 0.5f;
  c.steerInput = -0.25f;
  c.handbrakeInput = 1;
  c.highBeamHeadLightsOn = true;
  c.indicatorsOn = IndicatorsOn::Left;
  CarNetState s = c.GetComponent<CarNetSync>()->Send();
  // Compares the whole state with a fresh capture; the checks after it compare single values with
  // what was set, which a mistake shared by both sides would not pass.
  EXPECT_EQ(s, CarNetState::Capture(c));
  EXPECT_FLOAT_EQ(s.gasInput, 0.5f);
  EXPECT_FLOAT_EQ(s.steerInput, -0.25f);
  EXPECT_TRUE(s.highBeamHeadLightsOn);
  EXPECT_EQ(s.indicatorsOn, IndicatorsOn::Left);
}

TEST(CarNetSync, ACopyDrivesOnlyFromWhatArrivesAndLetsGoWhenSwitchedOff) {
  VehicleWorld w;
  w.car->gameObject().AddComponent<LocalThrottle>();
  auto* sync = w.car->GetComponent<CarNetSync>();
  sync->isRemote = true;
  CarNetState sent;
  // Zero is the opposite of what the local throttle writes, so the gas reading shows which of the
  // two won.
  sent.gasInput = 0;
  sent.steerInput = 1;
  sent.lowBeamHeadLightsOn = true;
  sent.indicatorsOn = IndicatorsOn::All;
  sync->Receive(sent);
  w.Simulate(1);
  EXPECT_TRUE(w.car->externalController);
  // Captured from the car, so the value has to have been applied to it and not just stored on
  // arrival.
  EXPECT_EQ(CarNetState::Capture(*w.car).steerInput, 1);
  EXPECT_EQ(w.car->indicatorsOn, IndicatorsOn::All);
  EXPECT_FLOAT_EQ(w.car->gasInput, 0) << "the local input leaves a copy alone";
  EXPECT_LT(w.car->speed, 0.5f);

  sync->SetEnabled(false);  // what the traffic spawner and the garage do
  // Once the mark is gone, the local throttle writes its 1 in the next fixed step.
  w.Simulate(1);
  EXPECT_FALSE(w.car->externalController);
  EXPECT_FLOAT_EQ(w.car->gasInput, 1);
}

TEST(CarNetSync, SwitchedOffOnAnOwnedCarChangesNothing) {
  VehicleWorld w;
  w.car->GetComponent<CarNetSync>()->SetEnabled(false);
  // No throttle component is present here, so nothing would restore the gas if the disabled sync
  // had cleared it.
  w.car->gasInput = 1;
  w.Simulate(1);
  EXPECT_FALSE(w.car->externalController);
  EXPECT_FLOAT_EQ(w.car->gasInput, 1);
  EXPECT_GT(w.car->speed, 5.0f);
}

}  // namespace dw::test
