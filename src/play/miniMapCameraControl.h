#pragma once
// The map: a square camera the full height of the screen (less a 10-pixel margin) in its
// middle. M shows it and freezes the game; M again hides it and lets the game run on.
#include "platform/core/Behaviour.h"

namespace dw {

class miniMapCameraControl : public Behaviour {
 public:
  bool isMapDisplay = false;
  float screenWidth = 0, screenHeight = 0;  // px, at start

  void Start() override;
  void Update() override;

  static void Reflect(auto& t) { t.field("isMapDisplay", &miniMapCameraControl::isMapDisplay); }
};

}  // namespace dw
