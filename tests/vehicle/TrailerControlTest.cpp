// The cargo trailer: its grip at the thresholds, the brake rule, the support leg's travel, its
// mass; and at the depot, the truck's hitch coupling it, towing it round a corner, letting go.
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "platform/audio/Audio.h"
#include "platform/input/Input.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicles/CarController.h"
#include "play/CarControl.h"
#include "play/GetMobileInput.h"
#include "vehicle/TrailerControl.h"

namespace dw {
namespace {

// A trailer from its template on flat ground, nothing else.
struct Yard : test::TestWorld {
  GameObject* trailer = nullptr;
  TrailerControl* tc = nullptr;
  Rigidbody* body = nullptr;
  explicit Yard(const std::string& extra = "") {
    Load(R"({"objects": [
      {"name": "ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]},
      {"template": "cargoTrailer", "name": "trailer", "position": [0, 0.05, 0]})" + extra + "]}");
    trailer = &Find("trailer");
    tc = trailer->GetComponent<TrailerControl>();
    body = trailer->GetComponent<Rigidbody>();
  }
};

TEST(TrailerControl, MassAndCentreOfMassComeFromItsSettingsAndMarker) {
  Yard y;
  y.tc->cargoMass = 2000;
  y.tc->trailerMass = 8000;
  y.Frame();
  EXPECT_FLOAT_EQ(y.body->mass(), 10000);
  EXPECT_NEAR(Vec3::Distance(y.body->centerOfMass(), y.Find("COM").transform().localPosition()), 0, 1e-5);
  EXPECT_FLOAT_EQ(y.tc->wfcF.extremumSlip, 1);
  EXPECT_FLOAT_EQ(y.tc->wfcS.asymptoteSlip, 2);
}

TEST(TrailerControl, GripAtTheThresholds) {
  struct Case {
    const char* what;
    float kmh;        // the trailer's speed by its first wheel
    float sideways;   // m/s across the trailer
    float forward;    // m/s along it
    float input;
    float sExt, sAsym, fExt, fAsym;
  } cases[] = {
      {"at rest", 0, 0, 0, 0, 2500, 1250, 2500, 1250},
      {"10 km/h, little sliding", 10, 0.5f, 2.8f, 0, 250, 125, 299.75f, 149.875f},
      {"just above a standstill: capped, not a thousandfold", 0.001f, 0, 0, 0, 2500, 1250, 2500, 1250},
      {"15 km/h follows the settings", 15, 1.0f, 4.2f, 0, 299, 149.5f, 299, 149.5f},
      {"sliding hard: the floors", 40, 20, 11, 0, 100, 50, 100, 50},
      {"standing, throttle in: forward grip from the settings", 0, 0, 0, 0.5f, 2500, 1250, 300, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Yard y;
    y.Frame();
    y.tc->inputTorque = c.input;
    y.tc->carSpeedKPH = c.kmh;
    y.tc->Grip({c.sideways, 0, c.forward});
    EXPECT_NEAR(y.tc->wfcS.extremumValue, c.sExt, 0.01f);
    EXPECT_NEAR(y.tc->wfcS.asymptoteValue, c.sAsym, 0.01f);
    EXPECT_NEAR(y.tc->wfcF.extremumValue, c.fExt, 0.01f);
    EXPECT_NEAR(y.tc->wfcF.asymptoteValue, c.fAsym, 0.01f);
  }
}

TEST(TrailerControl, BrakesHardOnlyAgainstTheDirectionOfTravel) {
  struct Case {
    float input, kmh, brake;
  } cases[] = {
      {-1, 20, 5000}, {-1, -20, 50}, {1, -20, 5000}, {1, 20, 50}, {0, 20, 50}, {0, -20, 50}, {-0.1f, 0, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.input << " at " << c.kmh);
    Yard y;
    y.Frame();
    y.tc->carSpeedKPH = c.kmh;
    y.tc->inputTorque = c.input;  // uncoupled: the last input stays
    EXPECT_FLOAT_EQ(y.tc->BrakeTorque(), c.brake);
    y.tc->FixedUpdate();  // at rest the wheels read 0 km/h: the brake rule with that speed
    for (auto& wc : y.tc->wColAll) EXPECT_FLOAT_EQ(wc->brakeTorque, y.tc->BrakeTorque());
  }
}

TEST(TrailerControl, TheLegRisesWhileCoupledAndLowersAloneOneStepAtATime) {
  Yard y;
  y.Frame();
  Transform& leg = y.Find("support").transform();
  const float upY = y.tc->supportUpY, down = upY - y.tc->supportLength;
  // Alone: it lowers 0.01 a step to the bottom, at most one step past it.
  for (int i = 0; i < 200; ++i) y.tc->setSupport();
  EXPECT_LE(leg.localPosition().y, down);
  EXPECT_GT(leg.localPosition().y, down - 0.0101f);
  const float low = leg.localPosition().y;
  y.tc->isConnected = true;
  y.tc->setSupport();
  EXPECT_NEAR(leg.localPosition().y, low + 0.01f, 1e-5);
  for (int i = 0; i < 200; ++i) y.tc->setSupport();
  EXPECT_GE(leg.localPosition().y, upY);
  EXPECT_LT(leg.localPosition().y, upY + 0.0101f);
}

// The depot: the box truck with its hitch right at the first trailer's coupling.
struct Depot : test::TestWorld {
  CarController* truck = nullptr;
  TrailerControl* trailer = nullptr;
  Depot() {
    scenes.LoadSceneNow("trailerDepot");
    GameObject& t = Find("truck");
    truck = t.GetComponent<CarController>();
    t.GetComponent<CarControl>()->SetEnabled(false);
    t.GetComponent<GetMobileInput>()->SetEnabled(false);
    trailer = Find("trailer1").GetComponent<TrailerControl>();
  }
  void Drive(float seconds, float gas, float steer) {
    for (int i = 0; i < static_cast<int>(seconds / 0.02f); ++i) {
      truck->gasInput = gas;
      truck->steerInput = steer;
      Frame();
    }
  }
};

TEST(TrailerControl, TheHitchCouplesATrailerThatFollowsRoundACornerAndLetsGoOnTheKey) {
  Depot d;
  const int sounds = d.world.service<Audio>().oneShotsPlayed();
  d.Simulate(1.0f);
  ASSERT_TRUE(d.trailer->isConnected);
  EXPECT_GT(d.world.service<Audio>().oneShotsPlayed(), sounds) << "the coupling clunks";
  auto* joint = d.trailer->GetComponent<BallJoint>();
  ASSERT_NE(joint, nullptr);
  EXPECT_TRUE(joint->holding());
  EXPECT_FALSE(d.Find("trailer2").GetComponent<TrailerControl>()->isConnected);

  Transform& tt = d.trailer->transform();
  const Vec3 start = tt.position();
  d.Drive(4.0f, 1, 0);
  EXPECT_GT(tt.position().z - start.z, 8.0f) << "towed";
  d.Drive(4.0f, 0.6f, 0.7f);
  const Vec3 truckFwd = d.truck->transform().forward(), trailerFwd = tt.forward();
  EXPECT_GT(truckFwd.x, 0.3f) << "the truck turned";
  EXPECT_GT(trailerFwd.x, 0.15f) << "the trailer followed it round";
  EXPECT_TRUE(d.trailer->isConnected);
  EXPECT_TRUE(joint->holding());
  EXPECT_GT(Vec3::Dot(tt.up(), Vec3::Up()), 0.95f) << "on its wheels";

  d.world.service<Input>().FeedKey("u", true);
  d.Frame();
  d.world.service<Input>().FeedKey("u", false);
  d.Frame();
  EXPECT_FALSE(d.trailer->isConnected);
  d.Frame();
  EXPECT_EQ(d.trailer->GetComponent<BallJoint>(), nullptr);
  // Still at the hitch: it does not catch again until the head has left.
  d.Simulate(0.5f);
  EXPECT_FALSE(d.trailer->isConnected);
}

}  // namespace
}  // namespace dw
