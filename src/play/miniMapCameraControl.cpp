#include "play/miniMapCameraControl.h"

#include <algorithm>

#include "platform/core/Application.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"

namespace dw {

DW_COMPONENT(miniMapCameraControl)

void miniMapCameraControl::Start() {
  const Application& app = world().service<Application>();
  screenWidth = static_cast<float>(app.screenWidth);
  screenHeight = static_cast<float>(app.screenHeight);
  if (auto* cam = GetComponent<Camera>()) {
    // The screen's height in landscape; in a tall window the width bounds the square, or its
    // sides would hang off the screen.
    const float fit = std::min(screenWidth, screenHeight);
    cam->SetPixelRect({screenWidth * 0.5f - fit * 0.5f, 10, fit - 20, fit - 20});
  }
  // The camera shows exactly while the map does, whatever the scene left it as.
  Show(isMapDisplay);
}

void miniMapCameraControl::Show(bool shown) {
  if (auto* cam = GetComponent<Camera>()) cam->SetEnabled(shown);
  if (hud) hud->SetActive(!shown);
}

void miniMapCameraControl::Update() {
  if (!world().service<Input>().GetKeyDown("m")) return;
  isMapDisplay = !isMapDisplay;
  Show(isMapDisplay);
  world().time().timeScale = isMapDisplay ? 0.0f : 1.0f;
}

}  // namespace dw
