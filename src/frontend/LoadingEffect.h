#pragma once
// The spinner of a loading screen: a texture turning about the screen centre, drawn in raw
// screen pixels while `loading` is on. Scene data names it "Loading Effect".
#include <memory>

#include "platform/core/Behaviour.h"
#include "platform/render/Texture.h"

namespace dw {

class LoadingEffect : public Behaviour {
 public:
  bool loading = false;
  std::shared_ptr<Texture2D> loadingTexture;
  float size = 70;       // px, width and height of the drawn texture
  float rotAngle = 0;    // degrees
  float rotSpeed = 300;  // degrees per second
  Vec2 offset;           // px from the screen centre, y down: room for a caption drawn there

  void Update() override;
  void OnGUI() override;

  static void Reflect(auto& t) {
    t.field("loading", &LoadingEffect::loading)
        .field("loadingTexture", &LoadingEffect::loadingTexture)
        .field("size", &LoadingEffect::size)
        .field("rotAngle", &LoadingEffect::rotAngle)
        .field("rotSpeed", &LoadingEffect::rotSpeed)
        .field("offset", &LoadingEffect::offset);
  }
};

}  // namespace dw
