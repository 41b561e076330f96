#pragma once
// Screen-anchored textures and texts: placed in pixels relative to the centre of the screen
// with y up, drawn beneath the immediate-mode GUI in depth order (higher in front), and
// hit-tested against touch positions (pixels from the bottom-left corner).
#include <memory>
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/data/Reflection.h"
#include "platform/gui/GuiStyle.h"
#include "platform/render/Texture.h"

namespace dw {

class ScreenTexture : public Behaviour {
 public:
  std::shared_ptr<Texture2D> texture;  // none: a plain rectangle of `color`
  Color color = Color::White();        // tint; its alpha fades the element
  // Pixels from the screen centre, y up: (x, y) is the lower-left corner.
  Rect pixelInset;
  float depth = 0;

  // The rectangle in pixels from the bottom-left corner of the screen.
  Rect screenRect() const;
  // Whether a touch position (pixels from the bottom-left) lands on the element: the left and
  // bottom edges belong to it, the right and top edges to whatever abuts it. An element that
  // is switched off is never hit.
  bool HitTest(Vec2 touchPosition) const;
  void SetAlpha(float a) { color.a = a; }

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(auto& t) {
    t.field("texture", &ScreenTexture::texture)
        .field("color", &ScreenTexture::color)
        .field("pixelInset", &ScreenTexture::pixelInset)
        .field("depth", &ScreenTexture::depth);
  }
};

class ScreenText : public Behaviour {
 public:
  std::string text;
  Vec2 pixelOffset;  // from the screen centre, y up
  int fontSize = 16; // pixels
  Color color = Color::White();
  // Which point of the text block sits on the offset point; lines align to the same side.
  TextAnchor anchor = TextAnchor::UpperLeft;
  float depth = 0;

  // The text block in pixels from the bottom-left corner of the screen.
  Rect screenRect() const;

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(auto& t) {
    t.field("text", &ScreenText::text)
        .field("pixelOffset", &ScreenText::pixelOffset)
        .field("fontSize", &ScreenText::fontSize)
        .field("color", &ScreenText::color)
        .field("anchor", &ScreenText::anchor)
        .field("depth", &ScreenText::depth);
  }
};

// Makes the screen texture on the same object a button: a touch that begins on it calls the
// press handler.
class ScreenButton : public Behaviour {
 public:
  OperationBinding onPress;
  int presses = 0;

  void Update() override;

  static void Reflect(auto& t) { t.field("onPress", &ScreenButton::onPress); }
};

}  // namespace dw
