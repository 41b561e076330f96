/*
 * Places textures and text blocks in pixels from the screen centre and lets a texture act as a
 * touch button. Elements join ScreenUi's list in OnEnable and leave it in OnDisable, and ScreenUi
 * asks them for screenRect when it draws. A texture's hit test uses that same rectangle, so
 * touches match what is seen.
 */
#include "platform/ui/ScreenElements.h"

#include "platform/audio/Audio.h"
#include "platform/core/Application.h"
#include "platform/core/World.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/ui/ScreenUi.h"

namespace dw {

Rect ScreenTexture::screenRect() const {
  const Application& app = world().service<Application>();
  // Whole-pixel centre, as the layouts that place these elements compute it.
  return {static_cast<float>(app.screenWidth / 2) + pixelInset.x, static_cast<float>(app.screenHeight / 2) + pixelInset.y,
          pixelInset.width, pixelInset.height};
}

bool ScreenTexture::HitTest(Vec2 p) const { return isActiveAndEnabled() && screenRect().Contains(p); }

void ScreenTexture::OnEnable() { world().service<ScreenUi>().Add(this); }
void ScreenTexture::OnDisable() {
  if (auto* ui = world().findService<ScreenUi>()) ui->Remove(this);
}

Rect ScreenText::screenRect() const {
  const Application& app = world().service<Application>();
  Vec2 size = world().service<Gui>().MeasureScreenText(text, static_cast<float>(fontSize));
  // The anchor is read as row * 3 + column, row 0 at the top. A 100 x 20 block with anchor value 4
  // at point (400, 300) gets column 1, row 1: left 350, top 310, so its lower-left corner is (350,
  // 290).
  const int col = static_cast<int>(anchor) % 3, row = static_cast<int>(anchor) / 3;
  Vec2 at{static_cast<float>(app.screenWidth / 2) + pixelOffset.x, static_cast<float>(app.screenHeight / 2) + pixelOffset.y};
  // y up: an upper anchor hangs the block below the point.
  float left = at.x - size.x * 0.5f * col;
  float top = at.y + size.y * 0.5f * row;
  return {left, top - size.y, size.x, size.y};
}

void ScreenText::OnEnable() { world().service<ScreenUi>().Add(this); }
void ScreenText::OnDisable() {
  if (auto* ui = world().findService<ScreenUi>()) ui->Remove(this);
}

void ScreenButton::Update() {
  auto* tex = GetComponent<ScreenTexture>();
  if (!tex) return;
  // At most one press a frame: the return skips further touches that began on it.
  for (const Touch& t : world().service<Input>().touches())
    if (t.phase == TouchPhase::Began && tex->HitTest(t.position)) {
      ++presses;
      if (Audio* a = world().findService<Audio>()) a->Click();
      onPress.Invoke();
      return;
    }
}

DW_COMPONENT(ScreenTexture)
DW_COMPONENT(ScreenText)
DW_COMPONENT(ScreenButton)

}  // namespace dw
