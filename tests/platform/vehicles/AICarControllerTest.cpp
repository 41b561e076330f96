// The AI driver on the test track and on a straight with something in the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "VehicleFixture.h"
#include "platform/physics/Collision.h"
#include "platform/vehicles/AICarController.h"

namespace dw::test {
namespace {

// Counts the car's collisions with anything but the ground.
class BumpCounter : public Behaviour {
 public:
  // Counts the starts of contacts, so leaning on one obstacle without letting go adds one.
  int bumps = 0;
  void OnCollisionEnter(const Collision& c) override {
    // The ground is known only by its object name, so every ground piece in a scene driven with
    // this counter has to be called "ground".
    if (c.gameObject().name != "ground") ++bumps;
  }
};

}  // namespace

TEST(AICarController, LapsTheTestTrackUnderItsSpeedLimit) {
  TestWorld w;
  w.scenes.LoadSceneNow("testtrack");
  GameObject& car = w.Find("aiCar");
  auto* ai = car.GetComponent<AICarController>();
  auto* cc = car.GetComponent<CarController>();
  ASSERT_TRUE(ai && cc);
  auto& bumps = car.AddComponent<BumpCounter>();

  float topSpeed = 0, standing = 0, longestStand = 0;
  const float dt = w.world.time().fixedDeltaTime;
  // Runs until two laps are done or 120 simulated seconds have passed. The lap check after the
  // loop tells the two endings apart.
  for (float t = 0; t < 120 && ai->lap < 2; t += dt) {
    w.Frame(dt);
    topSpeed = std::max(topSpeed, cc->speed);
    // Any step at 2 km/h or more resets the count, so it measures one unbroken stand and not the
    // sum of several.
    standing = cc->speed < 2.0f ? standing + dt : 0.0f;
    // The count itself runs from the first step, so a car that has still not moved after 2 s is
    // charged with the whole wait.
    if (t > 2) longestStand = std::max(longestStand, standing);  // the standing start aside
  }
  EXPECT_EQ(ai->lap, 2) << "waypoint " << ai->currentWaypoint;
  EXPECT_TRUE(cc->externalController) << "the driver owns the car's inputs";
  // The half km/h leaves room for a small overshoot before the driver lifts off.
  EXPECT_LE(topSpeed, ai->maximumSpeed + 0.5f);
  EXPECT_GT(topSpeed, 0.8f * ai->maximumSpeed) << "it does get going";
  EXPECT_LT(longestStand, 3.0f) << "s standing still";
  EXPECT_EQ(bumps.bumps, 0) << "steers round the track's obstacles";
}

TEST(AICarController, SteersRoundWhatItsForwardRaySees) {
  // A straight path along +z and a box on it 30 m ahead of the car.
  VehicleWorld w(R"({ "name": "path", "components": [ { "type": "AIWaypointContainer" } ], "children": [
                       { "name": "a", "position": [0, 0, 60] }, { "name": "b", "position": [0, 0, 120] },
                       { "name": "c", "position": [0, 0, 500] } ] },
                     { "name": "box", "position": [0, 0.75, 30], "scale": [1.5, 1.5, 1.5],
                       "components": [ { "type": "BoxCollider" } ] })");
  // The driver joins after the fixture has let the car settle, so it sets off from rest at the
  // origin along the path.
  auto& ai = w.car->gameObject().AddComponent<AICarController>();
  ai.waypointsContainer = w.Find("path").GetComponent<AIWaypointContainer>();
  ai.maximumSpeed = 40;
  auto& bumps = w.car->gameObject().AddComponent<BumpCounter>();

  bool saw = false;
  float widest = 0;
  const float took = w.StepUntil(
      [&] {
        // Latched, because the flag may drop again once the car has turned away from the box.
        saw = saw || ai.obstacleAhead;
        // Only the stretch from z = 27 to 33, beside the box, counts. A swerve made elsewhere
        // cannot satisfy the check on the width.
        if (std::fabs(w.carPosition().z - 30) < 3) widest = std::max(widest, std::fabs(w.carPosition().x));
        return w.carPosition().z > 50;
      },
      30);
  // A negative result means the 30 s ran out before the car passed z = 50.
  ASSERT_GE(took, 0) << "got past the box";
  EXPECT_TRUE(saw);
  EXPECT_EQ(bumps.bumps, 0);
  // The box reaches 0.75 m to each side, so 1.8 m leaves over 1.05 m between its side and the
  // car's middle.
  EXPECT_GT(widest, 1.8f) << "m off the line beside the box";
  // By z = 110 the car has had 60 m beyond the last check to steer back to x = 0.
  w.StepUntil([&] { return w.carPosition().z > 110; }, 20);
  EXPECT_LT(std::fabs(w.carPosition().x), 2.0f) << "back on the path after it";
}

TEST(AICarController, SwitchedOffHandsTheCarBack) {
  VehicleWorld w(R"({ "name": "path", "components": [ { "type": "AIWaypointContainer" } ], "children": [
                       { "name": "a", "position": [0, 0, 100] } ] })");
  auto& ai = w.car->gameObject().AddComponent<AICarController>();
  ai.waypointsContainer = w.Find("path").GetComponent<AIWaypointContainer>();
  w.Simulate(2);
  EXPECT_TRUE(w.car->externalController);
  EXPECT_GT(w.car->gasInput, 0);
  ai.SetEnabled(false);
  // No step runs after the switch, so the release and the zeroed gas must both happen inside the
  // call that disables the driver.
  EXPECT_FALSE(w.car->externalController);
  EXPECT_EQ(w.car->gasInput, 0);
}

}  // namespace dw::test
