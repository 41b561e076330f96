/*
 * Lays out, draws and presses the elements of UI panels. Each screenRect is worked out afresh from
 * the parent's, up to the screen at the root, so moving a panel moves what it holds with nothing
 * to invalidate. Elements register with ScreenUi while enabled; it hands Draw a y-down rectangle
 * and calls Press for touches.
 */
#include "platform/ui/UIPanel.h"

#include <cmath>

#include "platform/audio/Audio.h"
#include "platform/core/Application.h"
#include "platform/core/World.h"
#include "platform/gui/Gui.h"
#include "platform/ui/ScreenUi.h"

namespace dw {

UIElement* UIElement::parentElement() const {
  Transform* p = transform().parent();
  return p ? p->gameObject().GetComponentInParent<UIElement>() : nullptr;
}

// The nearest panel decides, starting with the element's own object; one without a reference
// resolution gives 1 and outer panels are not asked. A reference of 800 x 600 on a 1600 x 600
// screen gives sqrt(2 * 1), about 1.41.
float UIElement::scaleFactor() const {
  for (Transform* t = &transform(); t; t = t->parent())
    if (auto* panel = t->gameObject().GetComponent<UIPanel>()) {
      if (panel->referenceResolution.x <= 0 || panel->referenceResolution.y <= 0) return 1;
      const Application& app = world().service<Application>();
      return std::sqrt(app.screenWidth / panel->referenceResolution.x * (app.screenHeight / panel->referenceResolution.y));
    }
  return 1;
}

Rect UIElement::screenRect() const {
  Rect parent;
  if (UIElement* p = parentElement()) {
    parent = p->screenRect();
  } else {
    const Application& app = world().service<Application>();
    parent = {0, 0, static_cast<float>(app.screenWidth), static_cast<float>(app.screenHeight)};
  }
  const float k = scaleFactor();
  // The parent is already in pixels, so only sizeDelta and anchoredPosition take k. Across an
  // 800-wide parent at 0, anchors 0.25 and 0.75 span 200 to 600; with k 1, sizeDelta -20, pivot
  // 0.5 and anchoredPosition 10, the width is 380, the pivot sits at 410 and the left edge at 220.
  Vec2 amin{parent.x + parent.width * anchorMin.x, parent.y + parent.height * anchorMin.y};
  Vec2 amax{parent.x + parent.width * anchorMax.x, parent.y + parent.height * anchorMax.y};
  Vec2 size{amax.x - amin.x + sizeDelta.x * k, amax.y - amin.y + sizeDelta.y * k};
  Vec2 pivotAt{amin.x + (amax.x - amin.x) * pivot.x + anchoredPosition.x * k,
               amin.y + (amax.y - amin.y) * pivot.y + anchoredPosition.y * k};
  return {pivotAt.x - size.x * pivot.x, pivotAt.y - size.y * pivot.y, size.x, size.y};
}

void UIElement::OnEnable() { world().service<ScreenUi>().Add(this); }
void UIElement::OnDisable() {
  if (auto* ui = world().findService<ScreenUi>()) ui->Remove(this);
}

void UIPanel::Draw(Gui& gui, Rect r) {
  // The default colour is clear, which as a tint would hide the texture, so zero alpha means
  // untinted here.
  if (texture)
    gui.DrawScreenQuad(r, texture.get(), color.a > 0 ? color : Color::White());
  else if (color.a > 0)
    gui.DrawScreenQuad(r, nullptr, color);
}

void UIButton::Press() {
  if (!interactable) return;
  ++presses;
  if (Audio* a = world().findService<Audio>()) a->Click();
  onPress.Invoke();
  if (onPressed) onPressed();
}

void UIButton::Update() { world().service<ScreenUi>().DispatchPresses(); }

void UIButton::Draw(Gui& gui, Rect r) {
  Color c = !interactable ? disabledColor : (heldFinger_ >= 0 ? pressedColor : color);
  gui.DrawScreenQuad(r, texture.get(), c);
  if (caption.empty()) return;
  // r is already in pixels, so the automatic size needs no scaling: a 40-pixel button gets
  // 18-pixel text.
  float px = fontSize > 0 ? fontSize * scaleFactor() : r.height * 0.45f;
  Color tc = textColor;
  if (!interactable) tc.a *= 0.5f;
  gui.DrawScreenText(r, caption, px, tc, TextAnchor::MiddleCenter, true);
}

void UIText::Draw(Gui& gui, Rect r) {
  gui.DrawScreenText(r, text, fontSize * scaleFactor(), color, alignment, wordWrap);
}

void UIImage::Draw(Gui& gui, Rect r) { gui.DrawScreenQuad(r, texture.get(), color); }

DW_COMPONENT(UIPanel)
DW_COMPONENT(UIButton)
DW_COMPONENT(UIText)
DW_COMPONENT(UIImage)

}  // namespace dw
