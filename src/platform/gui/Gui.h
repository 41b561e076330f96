#pragma once
// The immediate-mode GUI: one pass per frame (every OnGUI) both draws the controls and answers
// their presses.
//
// Rectangles are in GUI space, (x, y, width, height) with y down from the top-left corner.
// GUI space is screen pixels transformed by `matrix`; AutoResize (AutoResize.h) makes it a
// fixed 480 × 320 canvas whatever the window. A control is pressed when a touch begins inside
// its rectangle as the matrix maps it (the left mouse button is a touch on desktops); the
// first control of the pass under a touch takes it, so a touch never presses two controls.
// Touches come from Input, so scripted touches press controls in headless runs as well.
//
// In OnGUI, take the GUI with Gui::Of(*this): each component's pass then starts from the
// identity matrix, the skin's styles, white tint and enabled controls, whatever the component
// before it left behind.
//
//   void OnGUI() override {
//     Gui& gui = Gui::Of(*this);
//     AutoResize(gui, 480, 320);
//     if (gui.Button({140, 180, 80, 30}, restartText.Get(language), buttons)) Restart();
//   }
//
// Headless (no window) the backend is the null one: nothing is drawn, text fields keep their
// text unless text is fed with FeedText, and everything else works as on screen.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/WorldSystem.h"
#include "platform/gui/GuiBackend.h"
#include "platform/gui/GuiStyle.h"

namespace dw {

class Behaviour;
class Texture;
class World;

// Text fields edit by characters, not bytes: UTF-8 code points counted, and the last one removed
// whole so a sequence is never cut.
size_t Utf8Length(std::string_view s);
void PopUtf8(std::string& s);

// A 2D affine map: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct GuiMatrix {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  static GuiMatrix Identity() { return {}; }
  static GuiMatrix Scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
  static GuiMatrix Translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
  // Clockwise on screen for positive degrees (y points down).
  static GuiMatrix Rotate(float degrees);
  // (m * n)(p) = m(n(p)): n first.
  GuiMatrix operator*(const GuiMatrix& n) const;
  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  GuiMatrix Inverse() const;
  bool operator==(const GuiMatrix&) const = default;
};

enum class ScaleMode { StretchToFill, ScaleAndCrop, ScaleToFit };

class Gui : public WorldSystem {
 public:
  explicit Gui(World& world);
  ~Gui() override;
  // After the screen elements' system would be wrong: those draw beneath every control, so
  // the GUI's frame opens first and they add to it.
  int order() const override { return 100; }
  void BeginGUI() override;
  void EndGUI() override;

  // The GUI of the component's world, with the per-component state reset when the pass moves
  // on to another component.
  static Gui& Of(const Behaviour& caller);

  // ---- state a pass may change ------------------------------------------------------------
  GuiMatrix matrix;
  GuiSkin skin;
  Color color = Color::White();  // tints everything drawn
  bool enabled = true;           // false: controls draw dimmed and ignore touches

  // Rotates what follows by `degrees` (clockwise on screen) about a point in screen pixels,
  // on top of the current matrix.
  void RotateAroundPivot(float degrees, Vec2 pivotPixels);

  // ---- controls -----------------------------------------------------------------------------
  bool Button(Rect r, std::string_view text) { return Button(r, text, skin.button); }
  bool Button(Rect r, std::string_view text, const GuiStyle& style);
  bool Button(Rect r, Texture* image) { return Button(r, image, skin.button); }
  bool Button(Rect r, Texture* image, const GuiStyle& style);
  void Label(Rect r, std::string_view text) { Label(r, text, skin.label); }
  void Label(Rect r, std::string_view text, const GuiStyle& style);
  void Label(Rect r, Texture* image) { DrawTexture(r, image, ScaleMode::ScaleToFit); }
  void Box(Rect r, std::string_view text) { Box(r, text, skin.box); }
  void Box(Rect r, std::string_view text, const GuiStyle& style);
  // The text after this pass's typing; a press inside gives the field the keyboard, a press
  // elsewhere takes it away. maxLength < 0: no limit (in characters).
  std::string TextField(Rect r, std::string_view text, int maxLength = -1) { return TextField(r, text, skin.textField, maxLength); }
  std::string TextField(Rect r, std::string_view text, const GuiStyle& style, int maxLength = -1);
  // The value after a touch that began on the slider has dragged it; left..right along x.
  float HorizontalSlider(Rect r, float value, float left, float right) {
    return HorizontalSlider(r, value, left, right, skin.horizontalSlider, skin.horizontalSliderThumb);
  }
  float HorizontalSlider(Rect r, float value, float left, float right, const GuiStyle& slider, const GuiStyle& thumb);
  // The value, flipped when pressed in this pass.
  bool Toggle(Rect r, bool value, std::string_view text) { return Toggle(r, value, text, skin.toggle); }
  bool Toggle(Rect r, bool value, std::string_view text, const GuiStyle& style);
  void DrawTexture(Rect r, Texture* image, ScaleMode mode = ScaleMode::StretchToFill, Color tint = Color::White());

  // Controls between Begin and End are placed in `content` (its own coordinates) and seen
  // through `position`, scrolled by the returned offset: a drag that began inside the view
  // or the mouse wheel over it moves it, within the content's extent.
  Vec2 BeginScrollView(Rect position, Vec2 scroll, Rect content);
  void EndScrollView();

  // ---- automatic layout ---------------------------------------------------------------------
  // Controls stacked top to bottom from the top-left corner of the screen (or of the current
  // scroll view's content), or side by side inside Begin/EndHorizontal.
  void LayoutLabel(std::string_view text) { LayoutLabel(text, skin.label); }
  void LayoutLabel(std::string_view text, const GuiStyle& style);
  bool LayoutButton(std::string_view text) { return LayoutButton(text, skin.button); }
  bool LayoutButton(std::string_view text, const GuiStyle& style);
  void LayoutSpace(float units);
  void BeginHorizontal();
  void EndHorizontal();
  // Width and height the text takes in a style, GUI units, padding included.
  Vec2 CalcSize(std::string_view text, const GuiStyle& style);

  // ---- where things land ----------------------------------------------------------------------
  int screenWidth() const;
  int screenHeight() const;
  // A point of GUI space (current matrix and scroll view) in screen pixels, y down.
  Vec2 ToScreen(Vec2 guiPoint) const;
  // The axis-aligned screen box (pixels, y down) covering a GUI rectangle.
  Rect ToScreen(Rect guiRect) const;
  // True when a point in screen pixels (y down) is on the rectangle and inside the current
  // scroll view.
  bool Hits(Rect guiRect, Vec2 screenPointYDown) const;

  // ---- text drawn in screen pixels, for the screen elements ------------------------------------
  // Lines placed inside a pixel rectangle (y down) by `alignment`.
  void DrawScreenText(Rect screenRect, std::string_view text, float pixelSize, Color c, TextAnchor alignment, bool wordWrap);
  Vec2 MeasureScreenText(std::string_view text, float pixelSize);
  void DrawScreenQuad(Rect screenRect, Texture* image, Color c);

  // ---- input for text fields -------------------------------------------------------------------
  // Text typed for the focused field this frame (scripts and tests; the window feeds its own).
  void FeedText(std::string_view utf8) { typed_ += utf8; }
  void FeedBackspace(int n = 1) { backspaces_ += n; }
  bool textFieldFocused() const { return focusedField_ != 0; }

  GuiBackend& backend() { return *backend_; }
  void SetBackend(std::unique_ptr<GuiBackend> b);
  // Controls drawn so far in this pass (for tests that count what the pass made).
  int controlCount() const { return nextId_; }

 private:
  struct PassTouch {
    int fingerId;
    Vec2 pos;  // screen pixels, y down
    Vec2 delta;  // screen pixels since last frame, y down
    bool began;
    bool claimed;
  };
  struct ScrollState {
    Rect position;
    Rect content;
    GuiMatrix saved;  // the matrix outside the view
    Rect clip;        // screen pixels
    size_t layoutDepth;
  };
  struct LayoutGroup {
    bool horizontal;
    Vec2 origin;
    Vec2 cursor;
    float extent = 0;  // the other axis: height of a row, width of a column
  };

  void EnsurePass();
  void ResetState();
  // The control id's press: a touch that began inside and nobody took yet.
  bool TakePress(Rect r, int id);
  void Clicked();  // the pressed button's click sound
  bool HeldBy(int id) const;
  bool Hovered(Rect r) const;
  void DrawBackground(Rect r, const GuiStyleState& s);
  void DrawText(Rect r, std::string_view text, const GuiStyle& style, Color textColor);
  void DrawLines(const GuiMatrix& m, Rect r, std::string_view text, float units, TextAnchor align, bool wrap, Color c);
  void DrawGuiQuad(Rect r, Texture* image, Rect uv, Color c);
  float FontSize(const GuiStyle& style) const { return static_cast<float>(style.fontSize > 0 ? style.fontSize : skin.fontSize); }
  float PixelScale() const;
  std::vector<std::string> BreakLines(std::string_view text, float pixelSize, float maxWidthPx, bool wrap);
  Rect LayoutNext(Vec2 size);

  World& world_;
  std::unique_ptr<GuiBackend> backend_;
  bool inPass_ = false;
  const Behaviour* lastCaller_ = nullptr;
  std::vector<PassTouch> touches_;
  std::vector<ScrollState> scrolls_;
  std::vector<LayoutGroup> layout_;
  int nextId_ = 0;
  // Per finger: the control that took its touch when it began (kept across frames while the
  // finger is down, so a held button shows pressed and a slider follows the drag).
  struct Hold {
    int fingerId;
    int control;
    bool drag;  // a scroll view's drag: it does not keep the touch from the controls inside
  };
  std::vector<Hold> holds_;
  int focusedField_ = 0;
  std::string typed_;
  int backspaces_ = 0;
};

}  // namespace dw
