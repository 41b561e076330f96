/*
 * Each fixed step gathers the tilt or the desktop axes first and the touches after them, so a
 * finger on a button overrides the axis it shares. The results stay in the component's own fields,
 * and the button fades are drawn from them. Only the last block copies them to the car controller,
 * and it alone decides by game over, by `human` and by external control whether this car takes
 * them.
 */
#include "play/GetMobileInput.h"

#include "platform/ads/Ads.h"
#include "platform/core/Application.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/input/Input.h"
#include "platform/ui/ScreenElements.h"
#include "platform/vehicles/CarController.h"

namespace dw {

DW_COMPONENT(GetMobileInput)

void GetMobileInput::Start() {
  // This lasts only until the first fixed step, which clears the handbrake because isGameStart is
  // set.
  handBrake = 1;
  isGameStart = true;
}

bool GetMobileInput::DrivingButtonHeld() const {
  for (const Touch& t : world().service<Input>().touches()) {
    // A cancelled touch no longer holds a button here, though FixedUpdate still counts it as down.
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
    for (const Ref<ScreenTexture>* b : {&throttleButton, &brakeButton, &handbrakeButton, &leftButton, &rightButton})
      if (*b && (*b)->HitTest(t.position)) return true;
  }
  return false;
}

void GetMobileInput::Update() {
  if (human && !isGameOver && DrivingButtonHeld()) world().service<Ads>().HoldOff();
}

void GetMobileInput::SetAlpha(ScreenTexture* b, float a) {
  if (b) b->color.a = a;
}

void GetMobileInput::FixedUpdate() {
  const Input& in = world().service<Input>();
  steerInput = 0;
  if (!isButtons) steerInput = Mathf::Clamp(in.acceleration().x, -1.0f, 1.0f);
  // Cleared every step, so a touch must set it again; a pedal instead keeps its value until a
  // touch ends on its button or an axis overwrites it.
  if (isGameStart) handBrake = 0;
  if (world().service<Application>().platform != RuntimePlatform::Android) {
    if (isGameOver) {
      handBrake = 1;
    } else {
      steerInput = in.GetAxis("Horizontal");
      throttleInput = in.GetAxis("Vertical");
      brakeInput = in.GetAxis("Brake");
    }
  }

  bool handbrakeNow = false, leftNow = false, rightNow = false;
  for (const Touch& t : in.stepTouches()) {
    if (isGameOver) {
      handBrake = 1;
      continue;
    }
    const bool down = t.phase != TouchPhase::Ended;  // a cancelled touch still counts as down
    auto hits = [&](const Ref<ScreenTexture>& b) { return b && b->HitTest(t.position); };
    if (down && hits(throttleButton)) {
      throttleInput = 1;
      SetAlpha(throttleButton.get(), alphaButtonDown);
    } else if (t.phase == TouchPhase::Ended && hits(throttleButton)) {
      throttleInput = 0;
    }
    if (down && hits(brakeButton)) {
      brakeInput = 1;
      SetAlpha(brakeButton.get(), alphaButtonDown);
    } else if (t.phase == TouchPhase::Ended && hits(brakeButton)) {
      brakeInput = 0;
    }
    if (down && hits(handbrakeButton)) {
      handBrake = 1;
      handbrakeNow = true;
      SetAlpha(handbrakeButton.get(), alphaButtonDown);
    }
    // Two held buttons do not cancel out: the later touch wins, so left then right gives 1.
    if (isButtons) {
      if (down && hits(leftButton)) {
        steerInput = -1;
        leftNow = true;
        SetAlpha(leftButton.get(), alphaButtonDown);
      }
      if (down && hits(rightButton)) {
        steerInput = 1;
        rightNow = true;
        SetAlpha(rightButton.get(), alphaButtonDown);
      }
    }
  }
  // A negative axis value, such as -1, also shows the button as released.
  if (throttleButton && !(throttleInput > 0)) SetAlpha(throttleButton.get(), alphaButtonReleased);
  if (brakeButton && !(brakeInput > 0)) SetAlpha(brakeButton.get(), alphaButtonReleased);
  // The handbrake and steering buttons fade back once no touch holds them, like the pedals.
  if (!handbrakeNow) SetAlpha(handbrakeButton.get(), alphaButtonReleased);
  if (!leftNow) SetAlpha(leftButton.get(), alphaButtonReleased);
  if (!rightNow) SetAlpha(rightButton.get(), alphaButtonReleased);

  CarController* car = GetComponent<CarController>();
  // A networked copy is driven only by what the network sends.
  if (!car || car->externalController) return;
  // Game over is tested before `human`, so it stops a bot's car too. Otherwise a bot's inputs are
  // left untouched for CarControl to set.
  if (isGameOver) {
    car->gasInput = 0;
    car->steerInput = 0;
    car->handbrakeInput = 1;
    car->brakeInput = 0;
  } else if (human) {
    car->gasInput = throttleInput;
    car->steerInput = steerInput;
    car->handbrakeInput = handBrake;
    car->brakeInput = brakeInput;
  }
}

}  // namespace dw
