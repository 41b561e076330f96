#pragma once
// The map: a square camera the full height of the screen (less a 10-pixel margin) in its
// middle. M shows it and freezes the game; M again hides it and lets the game run on.
//
// The HUD is drawn after every camera, so while the map shows, the scene's HUD object is
// switched off: the map sits above it, not under the driving buttons and the health bar.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace dw {

class miniMapCameraControl : public Behaviour {
 public:
  bool isMapDisplay = false;
  float screenWidth = 0, screenHeight = 0;  // px, at start
  Ref<GameObject> hud;                      // hidden while the map shows

  void Start() override;
  void Update() override;

  static void Reflect(auto& t) {
    t.field("isMapDisplay", &miniMapCameraControl::isMapDisplay).field("hud", &miniMapCameraControl::hud);
  }

 private:
  void Show(bool shown);
};

}  // namespace dw
