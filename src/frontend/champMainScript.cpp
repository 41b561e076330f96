/*
 * Runs the championship menu by polling touches and laying out its pictures from the screen size.
 * Start places the fixed pictures and collapses the dialog's. Each Update first lets new touches
 * change isDialogBox or load a scene, then sizes the dialog to match that flag, so a dialog opened
 * by a touch can be hit from the next frame on.
 */
#include "frontend/champMainScript.h"

#include <algorithm>

#include "platform/core/Application.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/scenes/SceneManager.h"
#include "platform/ui/ScreenElements.h"
#include "game/PrefKeys.h"

namespace dw {

DW_COMPONENT(champMainScript)

void champMainScript::Start() {
  auto& app = world().service<Application>();
  const int W = app.screenWidth, H = app.screenHeight;
  const float w = static_cast<float>(W), h = static_cast<float>(H);
  if (mainTexture) {
    mainTexture->depth = -8;
    // Starts half a screen back on both axes, so the picture is centred: 800 by 480 gives an inset
    // from -400, -240.
    mainTexture->pixelInset = {static_cast<float>(-W / 2), static_cast<float>(-H / 2), w, h};
  }
  if (newChampionship) newChampionship->pixelInset = {-w / 2.8f, 0, static_cast<float>(W / 3), static_cast<float>(H / 8)};
  if (continueChamp) continueChamp->pixelInset = {-w / 2.8f, static_cast<float>(-H / 6), static_cast<float>(W / 3), static_cast<float>(H / 8)};
  if (buttonPrev) buttonPrev->pixelInset = {-w / 2.1f, -h / 2.1f, static_cast<float>(W / 5), static_cast<float>(H / 10)};
  if (newChampSplash) {
    newChampSplash->depth = 2;
    newChampSplash->pixelInset = {};
  }
  for (auto* b : {buttonYes.get(), buttonNo.get()})
    if (b) {
      b->depth = 3;
      b->pixelInset = {};
    }
}

void champMainScript::Update() {
  auto& scenes = world().service<SceneManager>();
  for (const Touch& touch : world().service<Input>().touches()) {
    // Only the start of a touch counts, so a finger held down does not press again every frame.
    if (touch.phase != TouchPhase::Began) continue;
    const Vec2 p = touch.position;
    // Set before the tests below, so the touch that opens the dialog cannot also continue or go
    // back.
    if (newChampionship && newChampionship->HitTest(p)) isDialogBox = true;
    if (!isDialogBox && continueChamp && continueChamp->HitTest(p)) scenes.LoadScene("garage");
    if (!isDialogBox && buttonPrev && buttonPrev->HitTest(p)) scenes.LoadScene("mainMenu");
    // No check of isDialogBox here: the empty rectangle of a closed dialog is what keeps this
    // reset of the progress from being hit.
    if (buttonYes && buttonYes->HitTest(p)) {
      isDialogBox = false;
      Prefs& prefs = world().service<Prefs>();
      prefs.SetInt(keys::kPlayerScore, 0);
      prefs.SetInt(keys::kPlayerRaceProgress, 0);
      prefs.SetString(keys::kDivision, "c");
      scenes.LoadScene("selectDivision");
    }
    if (buttonNo && buttonNo->HitTest(p)) isDialogBox = false;
  }

  auto& app = world().service<Application>();
  const int W = app.screenWidth, H = app.screenHeight;
  const float w = static_cast<float>(W), h = static_cast<float>(H);
  if (isDialogBox) {
    if (buttonYes) buttonYes->pixelInset = {static_cast<float>(-W / 4), static_cast<float>(-H / 4), static_cast<float>(W / 8), static_cast<float>(H / 8)};
    // Mirrors Yes about the centre: at a width of 800, Yes spans -200 to -100 and No 100 to 200.
    if (buttonNo) buttonNo->pixelInset = {static_cast<float>(W / 4 - W / 8), static_cast<float>(-H / 4), static_cast<float>(W / 8), static_cast<float>(H / 8)};
    if (newChampSplash) newChampSplash->pixelInset = {static_cast<float>(-W / 3), static_cast<float>(-H / 3), w / 1.5f, h / 1.5f};
  } else {
    for (auto* t : {buttonYes.get(), buttonNo.get(), newChampSplash.get()})
      if (t) t->pixelInset = {};
  }
  if (ScreenText* caption = dialogCaption.get()) {
    // In the splash's top band, over its picture: the band is a fifth of the screen's height.
    caption->text = dialogText.Get(world().service<Prefs>().GetInt(keys::kLanguage));
    caption->anchor = TextAnchor::MiddleCenter;
    // The splash's top edge is at h/3; half the band lower is about 0.233h, close to h/4.2.
    caption->pixelOffset = {0, h / 4.2f};
    // The splash is two thirds of the screen wide: in a tall window the width bounds the size.
    caption->fontSize = std::min(H / 22, W / 33);
    caption->depth = 4;
    caption->gameObject().SetActive(isDialogBox);
  }
}

}  // namespace dw
