#pragma once
// A GUI button made from scene data, for screens that need one button and no script of their
// own: drawn every GUI pass in the 480 × 320 canvas (or raw pixels), and calling its press
// handler when pressed.
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/data/Reflection.h"
#include "platform/gui/GuiStyle.h"

namespace dw {

class GuiButton : public Behaviour {
 public:
  Rect rect{190, 145, 100, 30};  // GUI space, y down
  LangText text;
  int language = 0;
  GuiStyle style;           // a style without a normal state draws with the skin's button
  bool autoResize = true;   // false: rect is in screen pixels
  OperationBinding onPress;
  int presses = 0;          // how often it was pressed

  void OnGUI() override;

  static void Reflect(auto& t) {
    t.field("rect", &GuiButton::rect)
        .field("text", &GuiButton::text)
        .field("language", &GuiButton::language)
        .field("style", &GuiButton::style)
        .field("autoResize", &GuiButton::autoResize)
        .field("onPress", &GuiButton::onPress);
  }
};

}  // namespace dw
