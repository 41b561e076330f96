#pragma once
// The loading screen: turns the stored location number into an asynchronous load of its arena
// and draws a box that grows from the left edge with the load's progress.
#include <memory>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/gui/GuiStyle.h"
#include "platform/data/Reflection.h"

namespace dw {

class ScreenTexture;
struct AsyncOperation;

class loadingScene : public Behaviour {
 public:
  std::shared_ptr<AsyncOperation> percent;  // the pending load; empty until one starts
  Ref<ScreenTexture> mainTexture, footerUp, footerBottom, loadingBar;
  LangText loadingText{{"Loading..."}};  // the box's caption
  GuiStyle boxStyle;  // the progress box; unset, the skin's box (faint on the dark backdrop)
  int language = 0;

  void Start() override;
  void OnGUI() override;

  // The map choice's location of the props arena, after the six derby tracks.
  static constexpr int kPropsArena = 6;
  // The arena of a location number ("derbytrack", then "derbytrack2" to "derbytrack6", then
  // "propsArena"); empty outside 0..6.
  static const char* SceneFor(int locationIndex);
  // Pixel width of the progress box: (W ÷ 100) times the progress in whole percent, halves
  // rounded to even.
  static int BoxWidth(int screenWidth, float progress);

  static void Reflect(auto& t) {
    t.field("mainTexture", &loadingScene::mainTexture)
        .field("footerUp", &loadingScene::footerUp)
        .field("footerBottom", &loadingScene::footerBottom)
        .field("loadingBar", &loadingScene::loadingBar)
        .field("loadingText", &loadingScene::loadingText)
        .field("boxStyle", &loadingScene::boxStyle);
  }
};

}  // namespace dw
