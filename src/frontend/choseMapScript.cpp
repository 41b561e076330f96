/*
 * Lays out the map choice once in Start and turns touches into scene loads in Update. A tap on a
 * tile stores that tile's location number in the preferences and then requests the loading scene,
 * whose Start reads the number back to pick the arena. The back button returns to the garage and
 * leaves the stored number as it was.
 */
#include "frontend/choseMapScript.h"

#include "frontend/loadingScene.h"

#include "platform/core/Application.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/scenes/SceneManager.h"
#include "platform/ui/ScreenElements.h"
#include "game/PrefKeys.h"

namespace dw {

DW_COMPONENT(choseMapScript)

void choseMapScript::PlaceFooters(ScreenTexture* up, ScreenTexture* bottom, int W, int H) {
  // Insets are measured from the screen centre with y upwards. At 1000 x 600 the upper strip is
  // 700 x 187.6 at (-200, 112.4), so its right and top edges land on 500 and 300.
  const float w = static_cast<float>(W);
  if (up) up->pixelInset = {W / 2 - 0.7f * w, H / 2 - 0.7f * w * 0.268f, 0.7f * w, 0.7f * w * 0.268f};
  if (bottom) bottom->pixelInset = {static_cast<float>(-W / 2), static_cast<float>(-H / 2), w, 0.19f * w};
}

void choseMapScript::Start() {
  auto& app = world().service<Application>();
  const int W = app.screenWidth, H = app.screenHeight;
  if (mainTexture) {
    mainTexture->depth = -1;
    mainTexture->pixelInset = {static_cast<float>(-W / 2), static_cast<float>(-H / 2), static_cast<float>(W), static_cast<float>(H)};
  }
  PlaceFooters(footerUp.get(), footerBottom.get(), W, H);
  const float s = static_cast<float>(W / 6);
  if (scene1) scene1->pixelInset = {static_cast<float>(-W / 4), static_cast<float>(H / 24), s, s};
  if (scene2) scene2->pixelInset = {static_cast<float>(W / 4 - H / 6), static_cast<float>(H / 24), s, s};
  if (scene3) scene3->pixelInset = {static_cast<float>(-W / 4), -s, s, s};
  if (scene4) scene4->pixelInset = {static_cast<float>(W / 4 - H / 6), -s, s, s};
  // In the gap between the left and right columns, midway between the rows.
  const float small = static_cast<float>(W / 8);
  // At 960 x 640, s is 160 and H / 24 is 26, so y is -67 + 20 = -47 and the 120-pixel tile is
  // centred on 13, the middle of the gap between the rows.
  if (scene5) scene5->pixelInset = {-small / 2, (H / 24 - s) / 2 + (s - small) / 2, small, small};
  if (buttonBack) {
    buttonBack->depth = 1;
    buttonBack->pixelInset = {static_cast<float>(-W / 2 + 22), static_cast<float>(-H / 2 + 22), 128, 128};
  }
}

void choseMapScript::Update() {
  auto& scenes = world().service<SceneManager>();
  Prefs& prefs = world().service<Prefs>();
  const std::pair<ScreenTexture*, int> tiles[] = {{scene1.get(), 2}, {scene2.get(), 1}, {scene3.get(), 0}, {scene4.get(), 3}, {scene5.get(), loadingScene::kPropsArena}};
  for (const Touch& touch : world().service<Input>().touches()) {
    // Only a touch that has just landed counts, so a held finger does not request the load again.
    if (touch.phase != TouchPhase::Began) continue;
    for (auto [tile, location] : tiles)
      if (tile && tile->HitTest(touch.position)) {
        prefs.SetInt(keys::kLocationIndex, location);
        scenes.LoadScene("loading");
      }
    if (buttonBack && buttonBack->HitTest(touch.position)) scenes.LoadScene("garage");
  }
}

}  // namespace dw
