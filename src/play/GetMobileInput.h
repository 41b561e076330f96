#pragma once
// Turns the player's touches on the on-screen driving buttons, or the device's tilt, into the
// car controller's inputs; on desktops the named axes "Horizontal", "Vertical" and "Brake"
// (keyboard, gamepad) drive it instead. Runs every fixed step.
#include "platform/core/Behaviour.h"

namespace dw {

class ScreenTexture;
class CarController;

class GetMobileInput : public Behaviour {
 public:
  float alphaButtonDown = 0.2f;
  float alphaButtonReleased = 0.3f;
  Ref<ScreenTexture> throttleButton, brakeButton, leftButton, rightButton;
  Ref<ScreenTexture> handbrakeButton;
  bool isButtons = true;
  bool isGameOver = false;
  bool isGameStart = false;
  bool human = true;
  float steerInput = 0;
  float throttleInput = 0;
  float brakeInput = 0;
  float handBrake = 0;

  void Start() override;
  void FixedUpdate() override;
  // Every frame a finger holds a driving button, full-screen ads are told to wait.
  void Update() override;
  bool DrivingButtonHeld() const;

  static void Reflect(auto& t) {
    t.field("alphaButtonDown", &GetMobileInput::alphaButtonDown)
        .field("alphaButtonReleased", &GetMobileInput::alphaButtonReleased)
        .field("throttleButton", &GetMobileInput::throttleButton)
        .field("brakeButton", &GetMobileInput::brakeButton)
        .field("leftButton", &GetMobileInput::leftButton)
        .field("rightButton", &GetMobileInput::rightButton)
        .field("handbrakeButton", &GetMobileInput::handbrakeButton)
        .field("isButtons", &GetMobileInput::isButtons)
        .field("isGameOver", &GetMobileInput::isGameOver)
        .field("human", &GetMobileInput::human);
  }

 private:
  void SetAlpha(ScreenTexture* b, float a);
};

}  // namespace dw
