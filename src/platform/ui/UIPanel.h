#pragma once
// UI panels: rectangles anchored to their parent's rectangle (the screen for a panel at the
// root), holding buttons, texts and images. A panel is shown and hidden by switching its
// object on and off.
//
// Layout follows the usual anchor scheme, in pixels from the bottom-left with y up:
//   the anchors pick a sub-rectangle of the parent (0..1 of its width and height); the
//   element is that rectangle grown by sizeDelta, with its pivot (0..1 of its own size)
//   moved to the anchors' pivot point plus anchoredPosition.
// anchoredPosition and sizeDelta are in panel units: pixels, or with a referenceResolution on
// the panel, units of that resolution scaled to the screen.
//
// A touch that begins on a button calls its press handler (while the button is interactable)
// unless an image or panel background drawn above it covers the point. Elements draw in
// hierarchy order, panels by sortOrder, all above the screen textures and beneath the
// immediate-mode GUI.
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/data/Reflection.h"
#include "platform/gui/GuiStyle.h"
#include "platform/render/Texture.h"

namespace dw {

class Gui;

class UIElement : public Behaviour {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition;
  Vec2 sizeDelta{100, 30};

  // Pixels from the bottom-left corner of the screen.
  Rect screenRect() const;
  bool Contains(Vec2 touchPosition) const { return screenRect().Contains(touchPosition); }
  // Screen pixels per panel unit.
  float scaleFactor() const;

  // Draws into the GUI in screen pixels (y down).
  virtual void Draw(Gui&, Rect /*screenYDown*/) {}
  // Takes touches that begin on it (buttons, images, panel backgrounds).
  virtual bool blocksTouches() const { return false; }

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(auto& t) {
    t.field("anchorMin", &UIElement::anchorMin)
        .field("anchorMax", &UIElement::anchorMax)
        .field("pivot", &UIElement::pivot)
        .field("anchoredPosition", &UIElement::anchoredPosition)
        .field("sizeDelta", &UIElement::sizeDelta);
  }

 protected:
  UIElement* parentElement() const;
};

class UIPanel : public UIElement {
 public:
  UIPanel() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
  }
  // Units the panel is authored in; (0, 0) = pixels. Otherwise one unit is
  // sqrt((W / refW) · (H / refH)) pixels, the middle way between fitting width and height.
  Vec2 referenceResolution;
  int sortOrder = 0;
  Color color = Color::Clear();       // background fill (tint with a texture)
  std::shared_ptr<Texture2D> texture;

  void Show() { gameObject().SetActive(true); }
  void Hide() { gameObject().SetActive(false); }

  void Draw(Gui& gui, Rect r) override;
  bool blocksTouches() const override { return texture || color.a > 0; }

  static void Reflect(auto& t) {
    UIElement::Reflect(t);
    t.field("referenceResolution", &UIPanel::referenceResolution)
        .field("sortOrder", &UIPanel::sortOrder)
        .field("color", &UIPanel::color)
        .field("texture", &UIPanel::texture)
        .op("Show", &UIPanel::Show)
        .op("Hide", &UIPanel::Hide);
  }
};

class UIButton : public UIElement {
 public:
  OperationBinding onPress;
  bool interactable = true;
  std::string caption;
  int fontSize = 0;  // panel units; 0 = 45 % of the button's height
  Color textColor = Color::White();
  std::shared_ptr<Texture2D> texture;
  Color color{0.3f, 0.33f, 0.38f, 0.95f};
  Color pressedColor{0.18f, 0.2f, 0.24f, 1};
  Color disabledColor{0.3f, 0.3f, 0.3f, 0.5f};
  // Called on a press after the bound operation (for buttons made in code).
  std::function<void()> onPressed;
  int presses = 0;

  // What a touch on the button does: the bound operation with its argument, if interactable.
  void Press();

  void Update() override;
  void Draw(Gui& gui, Rect r) override;
  bool blocksTouches() const override { return true; }

  static void Reflect(auto& t) {
    UIElement::Reflect(t);
    t.field("onPress", &UIButton::onPress)
        .field("interactable", &UIButton::interactable)
        .field("caption", &UIButton::caption)
        .field("fontSize", &UIButton::fontSize)
        .field("textColor", &UIButton::textColor)
        .field("texture", &UIButton::texture)
        .field("color", &UIButton::color)
        .field("pressedColor", &UIButton::pressedColor)
        .field("disabledColor", &UIButton::disabledColor);
  }

 private:
  friend class ScreenUi;
  int heldFinger_ = -1;
};

class UIText : public UIElement {
 public:
  std::string text;
  int fontSize = 14;  // panel units
  Color color = Color::White();
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wordWrap = true;

  void Draw(Gui& gui, Rect r) override;

  static void Reflect(auto& t) {
    UIElement::Reflect(t);
    t.field("text", &UIText::text)
        .field("fontSize", &UIText::fontSize)
        .field("color", &UIText::color)
        .field("alignment", &UIText::alignment)
        .field("wordWrap", &UIText::wordWrap);
  }
};

class UIImage : public UIElement {
 public:
  std::shared_ptr<Texture2D> texture;  // none: a plain rectangle of `color`
  Color color = Color::White();
  bool raycastTarget = true;  // covers what lies beneath from touches

  void Draw(Gui& gui, Rect r) override;
  bool blocksTouches() const override { return raycastTarget; }

  static void Reflect(auto& t) {
    UIElement::Reflect(t);
    t.field("texture", &UIImage::texture).field("color", &UIImage::color).field("raycastTarget", &UIImage::raycastTarget);
  }
};

}  // namespace dw
