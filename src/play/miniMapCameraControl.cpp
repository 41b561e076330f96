#include "play/miniMapCameraControl.h"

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
    const float side = screenHeight - 20;
    cam->SetPixelRect({screenWidth * 0.5f - screenHeight * 0.5f, 10, side, side});
    // The camera shows exactly while the map does, whatever the scene left it as.
    cam->SetEnabled(isMapDisplay);
  }
}

void miniMapCameraControl::Update() {
  if (!world().service<Input>().GetKeyDown("m")) return;
  isMapDisplay = !isMapDisplay;
  if (auto* cam = GetComponent<Camera>()) cam->SetEnabled(isMapDisplay);
  world().time().timeScale = isMapDisplay ? 0.0f : 1.0f;
}

}  // namespace dw
