#pragma once
// The main menu: a full-screen picture with image buttons, driven by touches. Play goes to the
// garage, exit quits. The options picture is decoration: options live in the garage.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace dw {

class ScreenTexture;

class mainMenuScript : public Behaviour {
 public:
  Ref<ScreenTexture> mainTexture, playButton, optionsButton, exitButton;

  void Start() override;
  void Update() override;

  static void Reflect(auto& t) {
    t.field("mainTexture", &mainMenuScript::mainTexture)
        .field("playButton", &mainMenuScript::playButton)
        .field("optionsButton", &mainMenuScript::optionsButton)
        .field("exitButton", &mainMenuScript::exitButton);
  }
};

}  // namespace dw
