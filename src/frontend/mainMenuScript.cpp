/*
 * Places the main menu's pictures from the screen size in Start, then checks each new touch
 * against the play and exit pictures in Update. The options picture is placed but takes no part in
 * the touch handling.
 */
#include "frontend/mainMenuScript.h"

#include "platform/core/Application.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/input/Input.h"
#include "platform/scenes/SceneManager.h"
#include "platform/ui/ScreenElements.h"

namespace dw {

DW_COMPONENT(mainMenuScript)

void mainMenuScript::Start() {
  auto& app = world().service<Application>();
  const int W = app.screenWidth, H = app.screenHeight;
  if (mainTexture) {
    mainTexture->depth = -1;
    mainTexture->pixelInset = {static_cast<float>(-W / 2), static_cast<float>(-H / 2), static_cast<float>(W), static_cast<float>(H)};
  }
  // -H / 2.5 lies a tenth of the height above the bottom edge at -H / 2: on a screen 800 high,
  // -320 against -400.
  if (playButton) playButton->pixelInset = {static_cast<float>(-W / 4), -H / 2.5f, static_cast<float>(W / 6), static_cast<float>(W / 6)};
  // The offset of 220 is the 200-pixel size plus a 20-pixel margin; the exit picture keeps the
  // same margin in the top corner.
  if (optionsButton) optionsButton->pixelInset = {static_cast<float>(W / 2 - 220), static_cast<float>(-H / 2 + 20), 200, 200};
  if (exitButton) exitButton->pixelInset = {static_cast<float>(W / 2 - 120), static_cast<float>(H / 2 - 120), 100, 100};
}

void mainMenuScript::Update() {
  for (const Touch& touch : world().service<Input>().touches()) {
    if (touch.phase != TouchPhase::Began) continue;
    if (playButton && playButton->HitTest(touch.position)) world().service<SceneManager>().LoadScene("garage");
    if (exitButton && exitButton->HitTest(touch.position)) world().service<Application>().Quit();
  }
}

}  // namespace dw
