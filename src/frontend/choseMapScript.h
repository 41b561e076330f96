#pragma once
// The map choice: four map tiles, each storing its arena's location number before the loading
// scene takes over, and a way back to the garage. The numbers do not follow the on-screen
// order (the top-left tile is location 2): they name arenas, not places on this screen. A fifth
// tile between the four, smaller, leads to the props arena (location 6).
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace dw {

class ScreenTexture;

class choseMapScript : public Behaviour {
 public:
  Ref<ScreenTexture> footerUp, footerBottom, scene1, scene2, scene3, scene4, scene5, buttonBack, mainTexture;

  void Start() override;
  void Update() override;

  // The top strip (70 % of the screen width, height ratio 0.268, top-right corner) and the
  // bottom strip, shared with the loading scene.
  static void PlaceFooters(ScreenTexture* up, ScreenTexture* bottom, int W, int H);

  static void Reflect(auto& t) {
    t.field("footerUp", &choseMapScript::footerUp)
        .field("footerBottom", &choseMapScript::footerBottom)
        .field("scene1", &choseMapScript::scene1)
        .field("scene2", &choseMapScript::scene2)
        .field("scene3", &choseMapScript::scene3)
        .field("scene4", &choseMapScript::scene4)
        .field("scene5", &choseMapScript::scene5)
        .field("buttonBack", &choseMapScript::buttonBack)
        .field("mainTexture", &choseMapScript::mainTexture);
  }
};

}  // namespace dw
