#pragma once
// How a GUI control looks: a background per state and the text's colour, size and placement.
// A skin is the set of styles the controls fall back on when a call names none.
//
// Scene data gives a style inline or as a path under data/ to a JSON file of the same shape:
//   { "normal": { "background": "textures/button.png", "textColor": [1, 1, 1] },
//     "hover":  { "color": [0.3, 0.3, 0.3, 0.9] },
//     "fontSize": 18, "alignment": "MiddleCenter", "wordWrap": true,
//     "padding": [4, 4, 2, 2] }
// A state with a background texture draws it tinted by "color" (white unless given); a state
// without one fills its rectangle with "color" (nothing when its alpha is 0).
#include <memory>
#include <string>

#include "platform/core/Math.h"
#include "platform/data/Reflection.h"
#include "platform/gui/TextureAsset.h"
#include "platform/render/Texture.h"

namespace dw {

// Where text sits in its rectangle (and, for screen texts, which corner of the text block sits
// on the anchor point).
enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

struct GuiStyleState {
  std::shared_ptr<Texture2D> background;
  Color color = Color::Clear();    // fill without a texture, tint with one
  Color textColor = Color::White();
  bool set = false;  // named by data or code; unset states fall back on normal
  static void Reflect(auto& t) {
    t.field("background", &GuiStyleState::background)
        .field("color", &GuiStyleState::color)
        .field("textColor", &GuiStyleState::textColor);
  }
};

// Insets of text from the control's edges, GUI units.
struct GuiOffset {
  float left = 0, right = 0, top = 0, bottom = 0;
};

struct GuiStyle {
  GuiStyleState normal, hover, active, onNormal, onHover, onActive;
  int fontSize = 0;  // GUI units; 0 = the skin's font size
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wordWrap = false;
  GuiOffset padding;
  bool drawCheck = false;  // toggles: draw a check box at the left edge

  // Sets a state and marks it as given (so it no longer falls back on normal).
  GuiStyle& Set(GuiStyleState GuiStyle::*state, GuiStyleState s) {
    s.set = true;
    this->*state = std::move(s);
    return *this;
  }
  // The state a control shows: on for toggles that are on; active while pressed; hover under
  // the mouse; each falls back on the plainer one when unset.
  const GuiStyleState& StateFor(bool on, bool hovered, bool pressed) const;
};

struct GuiSkin {
  GuiStyle box, button, label, textField, toggle, horizontalSlider, horizontalSliderThumb, scrollView, verticalScrollbarThumb;
  int fontSize = 14;  // GUI units, for styles that give none
  static GuiSkin Default();
  // Scene data gives a skin as an object of the styles it changes, over whatever the field held.
  static void Reflect(auto& t) {
    t.field("box", &GuiSkin::box)
        .field("button", &GuiSkin::button)
        .field("label", &GuiSkin::label)
        .field("textField", &GuiSkin::textField)
        .field("toggle", &GuiSkin::toggle)
        .field("horizontalSlider", &GuiSkin::horizontalSlider)
        .field("horizontalSliderThumb", &GuiSkin::horizontalSliderThumb)
        .field("scrollView", &GuiSkin::scrollView)
        .field("verticalScrollbarThumb", &GuiSkin::verticalScrollbarThumb)
        .field("fontSize", &GuiSkin::fontSize);
  }
};

// Names ("MiddleCenter") or their index 0..8.
template <>
struct FieldCodec<TextAnchor> {
  static void Read(const Json& j, TextAnchor& v, LoadContext& ctx, const std::string& p);
};
template <>
struct FieldCodec<GuiStyle> {
  static void Read(const Json& j, GuiStyle& v, LoadContext& ctx, const std::string& p);
};

}  // namespace dw
