#pragma once
// What the GUI draws with. Everything arrives in screen pixels, y down from the top-left
// corner: quads as four corners (top-left, top-right, bottom-right, bottom-left of the
// rectangle they came from, after the GUI matrix) and text lines by their top-left corner.
//
// The null backend is the one headless runs and tests get: it draws nothing and measures text
// with fixed DejaVu-like proportions, so layout and hit logic behave as on screen.
#include <string_view>

#include "platform/core/Math.h"

namespace dw {

class Texture;

struct GuiQuad {
  Vec2 p[4];
};

// The linear part of a transform applied to glyphs about their line's origin (identity for
// the common unrotated case).
struct GuiLinear {
  float a = 1, b = 0, c = 0, d = 1;
  bool identity() const { return a == 1 && b == 0 && c == 0 && d == 1; }
};

class GuiBackend {
 public:
  virtual ~GuiBackend() = default;
  // False for the null backend.
  virtual bool draws() const { return false; }
  virtual void BeginFrame(int /*screenWidth*/, int /*screenHeight*/) {}
  virtual void EndFrame() {}

  virtual void FillQuad(const GuiQuad&, Color) {}
  // uv: the texture's sub-rectangle, (0, 0) the image's top-left corner, (1, 1) its bottom-right.
  virtual void ImageQuad(const GuiQuad&, Texture&, Rect /*uv*/, Color /*tint*/) {}
  virtual void Text(std::string_view, Vec2 /*origin*/, float /*pixelSize*/, Color, GuiLinear) {}
  // Clip rectangles in screen pixels; nested ones intersect.
  virtual void PushClip(Rect) {}
  virtual void PopClip() {}

  // Width of one line of text and the height of a line, in pixels.
  virtual float TextWidth(std::string_view text, float pixelSize);
  virtual float LineHeight(float pixelSize) { return pixelSize; }

  // Text typed since the last frame (UTF-8) and backspaces, for the focused text field.
  virtual void TakeTextInput(std::string& /*typed*/, int& /*backspaces*/) {}
  // Opens or closes the on-screen keyboard / text input mode.
  virtual void SetTextInput(bool) {}
};

}  // namespace dw
