/*
 * Turns the location number left in the preferences into an asynchronous scene load and shows how
 * far it has got. Start sets the backdrop, looks the number up through SceneFor and keeps the
 * pending operation in `percent`; OnGUI then reads its progress on each draw and sizes the box
 * with BoxWidth.
 */
#include "frontend/loadingScene.h"

#include <cmath>
#include <iterator>

#include "frontend/choseMapScript.h"
#include "platform/core/Application.h"
#include "platform/core/World.h"
#include "platform/gui/Gui.h"
#include "platform/prefs/Prefs.h"
#include "platform/scenes/SceneManager.h"
#include "platform/ui/ScreenElements.h"
#include "game/PrefKeys.h"

namespace dw {

DW_COMPONENT(loadingScene)

const char* loadingScene::SceneFor(int locationIndex) {
  static const char* const kScenes[] = {"derbytrack",  "derbytrack2", "derbytrack3", "derbytrack4",
                                        "derbytrack5", "derbytrack6", "propsArena"};
  constexpr int kCount = static_cast<int>(std::size(kScenes));
  // Ties the props arena's number to the last table entry, so lengthening or shortening the table
  // without adjusting kPropsArena stops the build.
  static_assert(kPropsArena == kCount - 1);
  return locationIndex >= 0 && locationIndex < kCount ? kScenes[locationIndex] : "";
}

// The integer division comes first: at 1280 pixels a percent is worth 12, so progress 0.125 gives
// 12 x 12 = 144 and a finished load 1200, not the full width.
int loadingScene::BoxWidth(int screenWidth, float progress) {
  // nearbyint rounds halves to even in the default rounding mode.
  return (screenWidth / 100) * static_cast<int>(std::nearbyint(progress * 100.0f));
}

void loadingScene::Start() {
  auto& app = world().service<Application>();
  const int W = app.screenWidth, H = app.screenHeight;
  const Rect full{static_cast<float>(-W / 2), static_cast<float>(-H / 2), static_cast<float>(W), static_cast<float>(H)};
  if (mainTexture) {
    mainTexture->depth = -1;
    mainTexture->pixelInset = full;
  }
  choseMapScript::PlaceFooters(footerUp.get(), footerBottom.get(), W, H);
  if (loadingBar) loadingBar->pixelInset = full;

  Prefs& prefs = world().service<Prefs>();
  language = prefs.GetInt(keys::kLanguage);
  // Zero is a valid location, so a missing choice is recognised by its key and not by its value.
  // `percent` then stays empty and OnGUI draws nothing.
  if (!prefs.HasKey(keys::kLocationIndex)) return;
  const std::string scene = SceneFor(prefs.GetInt(keys::kLocationIndex));
  if (!scene.empty()) percent = world().service<SceneManager>().LoadSceneAsync(scene);
}

void loadingScene::OnGUI() {
  if (!percent) return;
  Gui& gui = Gui::Of(*this);  // raw screen pixels: no AutoResize here
  const int W = gui.screenWidth(), H = gui.screenHeight();
  const Rect box{22, static_cast<float>(H / 2 - 25), static_cast<float>(BoxWidth(W, percent->progress)), 50};
  if (boxStyle.normal.set)
    gui.Box(box, loadingText.Get(language), boxStyle);
  else
    gui.Box(box, loadingText.Get(language));
}

}  // namespace dw
