/*
 * Checks how touches, tilt and axes come out as a car's gas, brake, steering and handbrake, and as
 * the alpha of the on-screen buttons. A Pedals fixture builds a fresh world with one car and five
 * buttons; a test feeds the Input service, runs frames, and then reads the CarController and the
 * ScreenTexture colours. What an event does is read after at least one frame has run.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "platform/core/Application.h"
#include "platform/input/Input.h"
#include "platform/ui/ScreenElements.h"
#include "platform/vehicles/CarController.h"
#include "play/GetMobileInput.h"

namespace dw {
namespace {

// A car with its four driving buttons laid out on a 960 x 640 screen: throttle and brake at the
// bottom right, left and right at the bottom left.
struct Pedals : test::TestWorld {
  GetMobileInput* in = nullptr;
  CarController* car = nullptr;
  ScreenTexture *up = nullptr, *down = nullptr, *left = nullptr, *right = nullptr, *hand = nullptr;
  Input& input = world.service<Input>();

  // The platform is set before any component is added, so one that reads it on waking already sees
  // the requested value. The closing frame runs with the buttons wired and no finger down.
  explicit Pedals(RuntimePlatform platform = RuntimePlatform::Android) {
    world.service<Application>().platform = platform;
    auto button = [&](const char* name, Rect inset) {
      auto& t = world.CreateObject(name).AddComponent<ScreenTexture>();
      // Insets count from the middle of the screen, 480, 320: the throttle's 300, -300 puts its
      // corner at 480 + 300 = 780 and 320 - 300 = 20.
      t.pixelInset = inset;  // from the centre, y up
      return &t;
    };
    up = button("up", {300, -300, 100, 100});     // screen x 780..880, y 20..120
    down = button("down", {180, -300, 100, 100}); // 660..760
    left = button("left", {-460, -300, 100, 100}); // 20..120
    right = button("right", {-340, -300, 100, 100}); // 140..240
    hand = button("handbrake", {-50, -300, 100, 100});  // 430..530
    GameObject& g = world.CreateObject("car");
    car = &g.AddComponent<CarController>();
    in = &g.AddComponent<GetMobileInput>();
    in->throttleButton = up;
    in->brakeButton = down;
    in->leftButton = left;
    in->rightButton = right;
    in->handbrakeButton = hand;
    Frame();
  }
  // Feeds one event and runs one frame, so two calls in a row land in separate frames.
  void Touch(int id, TouchPhase phase, Vec2 p) {
    switch (phase) {
      case TouchPhase::Began: input.FeedTouchBegin(id, p); break;
      case TouchPhase::Moved: input.FeedTouchMove(id, p); break;
      case TouchPhase::Ended: input.FeedTouchEnd(id, p); break;
      case TouchPhase::Canceled: input.FeedTouchCancel(id); break;
      default: break;
    }
    Frame();
  }
};

constexpr Vec2 kOnUp{800, 50}, kOnLeft{50, 50}, kOnRight{200, 50}, kNowhere{480, 400};

// Every driving button, pressed and then let go by a finger lifted on it: what the car gets
// while it is held and after, and the button's alpha both times.
TEST(GetMobileInput, EachButtonDrivesItsInputWhileHeldAndLetsGoWhenLifted) {
  struct Case {
    const char* name;
    ScreenTexture* Pedals::*button;
    Vec2 at;
    float CarController::*input;
    float held, after;
  };
  const Case cases[] = {
      {"throttle", &Pedals::up, {830, 70}, &CarController::gasInput, 1, 0},
      {"brake", &Pedals::down, {710, 70}, &CarController::brakeInput, 1, 0},
      {"left", &Pedals::left, {70, 70}, &CarController::steerInput, -1, 0},
      {"right", &Pedals::right, {190, 70}, &CarController::steerInput, 1, 0},
      {"handbrake", &Pedals::hand, {480, 70}, &CarController::handbrakeInput, 1, 0},
  };
  for (const Case& c : cases) {
    Pedals p;
    ScreenTexture* b = p.*c.button;
    p.Touch(0, TouchPhase::Began, c.at);
    EXPECT_FLOAT_EQ(p.car->*c.input, c.held) << c.name << " pressed";
    EXPECT_FLOAT_EQ(b->color.a, p.in->alphaButtonDown) << c.name << " pressed";
    p.Frame();
    EXPECT_FLOAT_EQ(p.car->*c.input, c.held) << c.name << " held still";
    p.Touch(0, TouchPhase::Ended, c.at);
    p.Frame();
    EXPECT_FLOAT_EQ(p.car->*c.input, c.after) << c.name << " let go";
    EXPECT_FLOAT_EQ(b->color.a, p.in->alphaButtonReleased) << c.name << " let go";
    // Just gas and brake are compared: for a steering or handbrake row both must be 0, for the
    // throttle row the brake alone.
    for (float CarController::*other : {&CarController::gasInput, &CarController::brakeInput}) {
      if (other != c.input) {
        EXPECT_FLOAT_EQ(p.car->*other, 0) << c.name << " touches only its own input";
      }
    }
  }
}

TEST(GetMobileInput, ThrottleLatchesUntilATouchEndsOnIt) {
  Pedals p;
  p.Touch(0, TouchPhase::Began, kOnUp);
  EXPECT_FLOAT_EQ(p.car->gasInput, 1);
  EXPECT_FLOAT_EQ(p.up->color.a, p.in->alphaButtonDown);
  p.Touch(0, TouchPhase::Moved, kNowhere);
  p.Touch(0, TouchPhase::Ended, kNowhere);
  p.Frame();
  EXPECT_FLOAT_EQ(p.car->gasInput, 1) << "slid off and lifted elsewhere: still on";
  // A tap by another finger clears the latch: what counts is where a touch ends, not which finger
  // turned the gas on.
  p.Touch(1, TouchPhase::Began, kOnUp);
  p.Touch(1, TouchPhase::Ended, kOnUp);
  EXPECT_FLOAT_EQ(p.car->gasInput, 0);
  p.Frame();
  EXPECT_FLOAT_EQ(p.up->color.a, p.in->alphaButtonReleased);
}

// The phone runs at whatever rate its screen does; the lift of a finger must reach the car
// even when it falls in a frame that runs no fixed step.
TEST(GetMobileInput, LiftingTheThrottleFingerReleasesItAtAnyFrameRate) {
  for (float fps : {30.0f, 60.0f, 144.0f}) {
    const float dt = 1.0f / fps;
    // Each offset shifts the press against the fixed-step clock, so that lifts also fall in frames
    // without a step. At 144 fps a frame lasts about 0.0069 s against a step of 0.02 s, and 144 /
    // 5 gives offsets 0 to 27.
    for (int offset = 0; offset < static_cast<int>(fps) / 5; ++offset) {
      Pedals p;
      for (int i = 0; i < offset; ++i) p.Frame(dt);
      p.input.FeedTouchBegin(0, kOnUp);
      p.Frame(dt);
      bool pressed = false;
      // Three frames at 144 fps last 0.0208 s, just over one fixed step, so a step runs while the
      // finger is down. Which frame it falls in varies, hence the running or.
      for (int i = 0; i < 3; ++i) {
        p.Frame(dt);
        pressed = pressed || p.car->gasInput == 1;
      }
      p.input.FeedTouchEnd(0, kOnUp);
      for (int i = 0; i < 4; ++i) p.Frame(dt);
      EXPECT_TRUE(pressed) << fps << " fps, offset " << offset;
      EXPECT_FLOAT_EQ(p.car->gasInput, 0) << fps << " fps, offset " << offset << ": the throttle stayed on";
    }
  }
}

TEST(GetMobileInput, TheLaterOfTwoSteeringFingersDecidesAndSteeringDoesNotLatch) {
  Pedals p;
  p.Touch(0, TouchPhase::Began, kOnLeft);
  EXPECT_FLOAT_EQ(p.car->steerInput, -1);
  p.Touch(1, TouchPhase::Began, kOnRight);
  EXPECT_FLOAT_EQ(p.car->steerInput, 1);
  // Finger 0 is still on the left button, so steering goes back to -1 rather than to 0.
  p.Touch(1, TouchPhase::Ended, kOnRight);
  p.Frame();
  EXPECT_FLOAT_EQ(p.car->steerInput, -1);
  p.Touch(0, TouchPhase::Canceled, kOnLeft);
  EXPECT_FLOAT_EQ(p.car->steerInput, -1) << "a cancelled touch counts as still down";
  p.Frame();
  EXPECT_FLOAT_EQ(p.car->steerInput, 0);
  EXPECT_FLOAT_EQ(p.left->color.a, p.in->alphaButtonReleased) << "steering buttons fade back when let go";
}

TEST(GetMobileInput, TiltSteersWhenButtonsAreOffAndClampsAtFullLock) {
  struct Case {
    float tilt, steer;
  };
  for (Case c : {Case{0.3f, 0.3f}, Case{1.7f, 1.0f}, Case{-2.0f, -1.0f}}) {
    Pedals p;
    p.in->isButtons = false;
    p.input.FeedAcceleration({c.tilt, 0, -1});
    // A counted press would steer 1, so the rows expecting 0.3 and -1 show that it is ignored.
    p.Touch(0, TouchPhase::Began, kOnRight);  // ignored without buttons
    EXPECT_FLOAT_EQ(p.car->steerInput, c.steer) << c.tilt;
  }
}

TEST(GetMobileInput, DesktopAxesDriveAndGameOverHoldsTheCar) {
  Pedals p(RuntimePlatform::Desktop);
  p.input.FeedAxis("Vertical", 1);
  p.input.FeedAxis("Horizontal", -0.5f);
  p.Frame();
  EXPECT_FLOAT_EQ(p.car->gasInput, 1);
  EXPECT_FLOAT_EQ(p.car->steerInput, -0.5f);
  EXPECT_FLOAT_EQ(p.car->handbrakeInput, 0) << "the handbrake comes off once the input has started";
  // Game over outranks whatever was driving the car: gas, steering and brake go to 0 and the
  // handbrake to 1.
  p.in->isGameOver = true;
  p.Touch(0, TouchPhase::Began, kOnUp);
  EXPECT_FLOAT_EQ(p.car->gasInput, 0);
  EXPECT_FLOAT_EQ(p.car->steerInput, 0);
  EXPECT_FLOAT_EQ(p.car->handbrakeInput, 1);
  EXPECT_FLOAT_EQ(p.car->brakeInput, 0);
}

TEST(GetMobileInput, LeavesBotsAndNetworkCopiesAlone) {
  Pedals p;
  p.in->human = false;
  p.car->gasInput = 0.25f;
  p.Touch(0, TouchPhase::Began, kOnUp);
  EXPECT_FLOAT_EQ(p.car->gasInput, 0.25f);
  p.in->human = true;
  // Finger 0 still rests on the throttle and human is true again, so the external flag alone keeps
  // the gas at 0.25.
  p.car->externalController = true;
  p.Frame();
  EXPECT_FLOAT_EQ(p.car->gasInput, 0.25f) << "a networked copy follows only what the network sends";
}

}  // namespace
}  // namespace dw
