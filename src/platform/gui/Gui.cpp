/*
 * Runs an immediate-mode GUI: a control call tests input, draws and returns its result at once,
 * known to later passes by an id counted up in call order. EnsurePass opens a pass on first use
 * and collects touches and typed text; EndGUI closes it. In between, controls claim presses from
 * touches_, remember fingers in holds_ and send quads and text in screen pixels to backend_. Holds
 * and the focused field outlive the pass and find their control by id. Rectangles are given in GUI
 * units, which matrix maps to pixels with y down.
 */
#include "platform/gui/Gui.h"

#include <algorithm>
#include <cmath>

#include "platform/app/Window.h"
#include "platform/audio/Audio.h"
#include "platform/core/Application.h"
#include "platform/core/Behaviour.h"
#include "platform/core/World.h"
#include "platform/gui/ImGuiBackend.h"
#include "platform/input/Input.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Texture.h"

namespace dw {

// ---- GuiMatrix ---------------------------------------------------------------------------------

GuiMatrix GuiMatrix::Rotate(float degrees) {
  // With y down, the standard rotation matrix turns clockwise on screen.
  float r = degrees * Mathf::Deg2Rad, cs = std::cos(r), sn = std::sin(r);
  // The first two values are the image of the x axis, the next two that of the y axis. At 90
  // degrees (1, 0) goes to (0, 1), which is downwards on screen.
  return {cs, sn, -sn, cs, 0, 0};
}

// The right-hand matrix acts first: (m * n).Apply(p) equals m.Apply(n.Apply(p)). Translate * Scale
// therefore scales about the origin and then moves, and swapping them would scale the offset too.
GuiMatrix GuiMatrix::operator*(const GuiMatrix& n) const {
  return {a * n.a + c * n.b, b * n.a + d * n.b, a * n.c + c * n.d, b * n.c + d * n.d,
          a * n.tx + c * n.ty + tx, b * n.tx + d * n.ty + ty};
}

GuiMatrix GuiMatrix::Inverse() const {
  float det = a * d - b * c;
  if (std::fabs(det) < 1e-12f) return {0, 0, 0, 0, 0, 0};  // a collapsed GUI: nothing hits
  float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  // The translation is the old one sent through the inverted linear part and negated. For a scale
  // of 2 with tx = 10, ia is 0.5 and the new tx is -5, so pixel 10 goes back to 0.
  return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

// ---- the null backend's measure ----------------------------------------------------------------

float GuiBackend::TextWidth(std::string_view text, float pixelSize) {
  // DejaVu Sans averages a little over half its height per character in running text.
  return static_cast<float>(Utf8Length(text)) * 0.55f * pixelSize;
}

// ---- Gui ---------------------------------------------------------------------------------------

namespace {

const GuiSkin& DefaultSkin() {
  static const GuiSkin skin = GuiSkin::Default();
  return skin;
}

Color Mul(Color x, Color y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }

// Padding larger than the rectangle gives a width or height of zero, never a negative one.
Rect Inset(Rect r, const GuiOffset& p) {
  return {r.x + p.left, r.y + p.top, std::max(0.0f, r.width - p.left - p.right), std::max(0.0f, r.height - p.top - p.bottom)};
}

// Rectangles that do not overlap give an empty one, so a clip built from them has no area.
Rect Intersect(Rect a, Rect b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

}  // namespace

// Removes one whole code point from the end. Continuation bytes have the form 10xxxxxx, so bytes
// are dropped until one of another form has gone: for C3 A9 it drops A9, goes on, drops C3 and
// stops. An empty string is left alone.
void PopUtf8(std::string& s) {
  while (!s.empty()) {
    unsigned char ch = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((ch & 0xC0) != 0x80) break;
  }
}

// Counts the bytes that start a code point, so C3 A9 counts as one. A letter followed by a
// combining accent counts as two.
size_t Utf8Length(std::string_view s) {
  size_t n = 0;
  for (unsigned char ch : s)
    if ((ch & 0xC0) != 0x80) ++n;
  return n;
}

Gui::Gui(World& world) : skin(DefaultSkin()), world_(world) {
  if (Window* w = world.findService<Window>(); w && GraphicsDevice::available()) backend_ = MakeImGuiBackend(*w);
  // The base backend stands in without a window or graphics device, and also when MakeImGuiBackend
  // returns null, so backend_ can be used without a null test.
  if (!backend_) backend_ = std::make_unique<GuiBackend>();
}

Gui::~Gui() = default;

void Gui::SetBackend(std::unique_ptr<GuiBackend> b) { backend_ = b ? std::move(b) : std::make_unique<GuiBackend>(); }

int Gui::screenWidth() const { return world_.service<Application>().screenWidth; }
int Gui::screenHeight() const { return world_.service<Application>().screenHeight; }

// Gives each component a fresh GUI state: when the caller differs from the last one, matrix, skin,
// color, enabled and layout go back to their defaults. Consecutive calls from one component share
// their state, but a component that returns after another has drawn must set its matrix again.
Gui& Gui::Of(const Behaviour& caller) {
  Gui& g = caller.world().service<Gui>();
  g.EnsurePass();
  if (g.lastCaller_ != &caller) {
    g.lastCaller_ = &caller;
    g.ResetState();
  }
  return g;
}

void Gui::ResetState() {
  while (!scrolls_.empty()) EndScrollView();  // a component that forgot its EndScrollView
  // Comes after the scroll views are closed, because EndScrollView writes a saved matrix back and
  // would undo the reset.
  matrix = GuiMatrix::Identity();
  skin = DefaultSkin();
  color = Color::White();
  enabled = true;
  layout_.clear();
}

void Gui::EnsurePass() {
  if (inPass_) return;
  inPass_ = true;
  lastCaller_ = nullptr;
  // Ids restart with each pass, so a control keeps its id while the same number of controls is
  // called before it. Labels count too. An extra control further up shifts the later ids, and with
  // them whom a hold or the focus belongs to.
  nextId_ = 0;
  ResetState();
  const int h = screenHeight();
  backend_->BeginFrame(screenWidth(), h);
  backend_->TakeTextInput(typed_, backspaces_);

  touches_.clear();
  for (const Touch& t : world_.service<Input>().touches()) {
    // A lifted finger enters the pass already claimed, so it cannot press anything. Input has y
    // upwards and the GUI downwards: on a screen 600 high, y = 100 becomes 500, and the vertical
    // delta changes sign.
    bool down = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
    touches_.push_back({t.fingerId, {t.position.x, h - t.position.y}, {t.deltaPosition.x, -t.deltaPosition.y},
                        t.phase == TouchPhase::Began, !down});
  }
  // A hold lasts while its finger is down.
  std::erase_if(holds_, [&](const Hold& hold) {
    auto it = std::find_if(touches_.begin(), touches_.end(), [&](const PassTouch& t) { return t.fingerId == hold.fingerId; });
    // No control has run yet in this pass, so claimed can only mean a lifted finger here. A finger
    // id that has just begun is a new press under a reused number and must not inherit the old
    // hold.
    return it == touches_.end() || it->claimed || it->began;
  });
}

void Gui::BeginGUI() { EnsurePass(); }

void Gui::EndGUI() {
  if (!inPass_) return;
  while (!scrolls_.empty()) EndScrollView();
  backend_->EndFrame();
  inPass_ = false;
  lastCaller_ = nullptr;
  // Text that no focused field took is dropped here instead of reaching a field in a later pass.
  typed_.clear();
  backspaces_ = 0;
}

void Gui::RotateAroundPivot(float degrees, Vec2 pivot) {
  // The rotation goes to the left of the current matrix and so acts after it, which makes pivot a
  // point in screen pixels. With a scale of 2 in force, a pivot of (20, 20) holds GUI point (10,
  // 10) still.
  matrix = GuiMatrix::Translate(pivot) * GuiMatrix::Rotate(degrees) * GuiMatrix::Translate({-pivot.x, -pivot.y}) * matrix;
}

// ---- geometry ----------------------------------------------------------------------------------

Vec2 Gui::ToScreen(Vec2 p) const { return matrix.Apply(p); }

// Returns the upright box around the four mapped corners. Under rotation it is larger than the
// shape itself: a 10 by 10 square turned by 45 degrees gives a box about 14.1 wide.
Rect Gui::ToScreen(Rect r) const {
  Vec2 c[4] = {matrix.Apply({r.x, r.y}), matrix.Apply({r.xMax(), r.y}), matrix.Apply({r.xMax(), r.yMax()}),
               matrix.Apply({r.x, r.yMax()})};
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (auto& p : c) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// Takes p in screen pixels. The clip is compared there directly, while the rectangle is tested in
// GUI units through the inverse matrix, so rotated controls are hit by their true shape. The
// innermost clip suffices because it was already cut to the outer ones.
bool Gui::Hits(Rect r, Vec2 p) const {
  if (!scrolls_.empty() && !scrolls_.back().clip.Contains(p)) return false;
  return r.Contains(matrix.Inverse().Apply(p));
}

// The determinant is the factor by which areas grow, and its root is the mean scale: 2 for a scale
// of (2, 2) and also for (4, 1). The lower bound matters because callers divide by the result.
float Gui::PixelScale() const { return std::max(1e-4f, std::sqrt(std::fabs(matrix.a * matrix.d - matrix.b * matrix.c))); }

void Gui::Clicked() {
  if (Audio* a = world_.findService<Audio>()) a->Click();
}

// Succeeds in the pass where a finger goes down, not on release. Claiming the touch gives it to
// the first control called where two overlap; a disabled control leaves it for the next. The hold
// recorded here lets HeldBy answer true until the finger lifts, even after it slides off the
// control.
bool Gui::TakePress(Rect r, int id) {
  if (!enabled) return false;
  for (PassTouch& t : touches_)
    if (t.began && !t.claimed && Hits(r, t.pos)) {
      t.claimed = true;
      holds_.push_back({t.fingerId, id, false});
      return true;
    }
  return false;
}

// Drag holds belong to scroll views and do not count as pressing a control.
bool Gui::HeldBy(int id) const {
  return std::any_of(holds_.begin(), holds_.end(), [&](const Hold& h) { return h.control == id && !h.drag; });
}

bool Gui::Hovered(Rect r) const {
  const Input& in = world_.service<Input>();
  if (!enabled || !in.mousePresent()) return false;
  return Hits(r, {in.mousePosition().x, screenHeight() - in.mousePosition().y});
}

// ---- drawing -----------------------------------------------------------------------------------

void Gui::DrawGuiQuad(Rect r, Texture* image, Rect uv, Color c) {
  if (!backend_->draws()) return;
  // The caller's colour is multiplied by the GUI-wide one, and a disabled GUI halves the alpha:
  // 0.8 becomes 0.4. Nothing is sent once the alpha is zero.
  c = Mul(c, color);
  if (!enabled) c.a *= 0.5f;
  if (c.a <= 0) return;
  GuiQuad q{{matrix.Apply({r.x, r.y}), matrix.Apply({r.xMax(), r.y}), matrix.Apply({r.xMax(), r.yMax()}),
             matrix.Apply({r.x, r.yMax()})}};
  if (image)
    backend_->ImageQuad(q, *image, uv, c);
  else
    backend_->FillQuad(q, c);
}

void Gui::DrawBackground(Rect r, const GuiStyleState& s) {
  // With a picture, a clear colour means untinted, so it is replaced by white; taken literally it
  // would make the picture invisible. Without a picture, a colour with zero alpha draws nothing.
  if (s.background)
    DrawGuiQuad(r, s.background.get(), {0, 0, 1, 1}, s.color == Color::Clear() ? Color::White() : s.color);
  else if (s.color.a > 0)
    DrawGuiQuad(r, nullptr, {}, s.color);
}

std::vector<std::string> Gui::BreakLines(std::string_view text, float px, float maxWidth, bool wrap) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The comparison includes the end of the text, so empty text still yields one empty line and a
  // trailing newline yields an empty last line. Callers rely on this for the line height of an
  // empty text.
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    std::string_view para = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!wrap || backend_->TextWidth(para, px) <= maxWidth) {
      lines.emplace_back(para);
    } else {
      // Greedy by words: a word wider than the line stays whole on a line of its own.
      std::string line;
      size_t i = 0;
      while (i < para.size()) {
        size_t sp = para.find(' ', i);
        std::string_view word = para.substr(i, sp == std::string_view::npos ? std::string_view::npos : sp - i);
        std::string trial = line.empty() ? std::string(word) : line + " " + std::string(word);
        // The first word of a line is accepted at any width. At 5.5 pixels a character and a limit
        // of 50, "one two" takes 38.5 and fits, "one two three" would take 71.5, so "three" starts
        // the next line.
        if (!line.empty() && backend_->TextWidth(trial, px) > maxWidth) {
          lines.push_back(line);
          line = std::string(word);
        } else {
          line = std::move(trial);
        }
        if (sp == std::string_view::npos) break;
        i = sp + 1;
      }
      lines.push_back(line);
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

void Gui::DrawLines(const GuiMatrix& m, Rect r, std::string_view text, float units, TextAnchor align, bool wrap, Color c) {
  if (text.empty() || !backend_->draws()) return;
  c = Mul(c, color);
  if (!enabled) c.a *= 0.5f;
  if (c.a <= 0) return;
  // Glyphs are made at the size they appear on screen and laid out in pixels, so text stays
  // sharp under AutoResize; only what the matrix adds beyond a uniform scale (rotation, a
  // stretch between the axes) is applied to the finished glyphs.
  const float s = std::max(1e-4f, std::sqrt(std::fabs(m.a * m.d - m.b * m.c)));
  const float px = units * s;
  // Measuring and wrapping happen in pixels, so the width is scaled up here and the results below
  // are divided by s to get back to GUI units. At a scale of 2, 12-unit text is made at 24 pixels.
  std::vector<std::string> lines = BreakLines(text, px, r.width * s, wrap);
  const float lineH = backend_->LineHeight(px) / s;
  const float total = lineH * lines.size();
  // The anchor is read as a cell of a 3 by 3 grid, row by row: 4 gives column 1 and row 1, centred
  // both ways.
  const int col = static_cast<int>(align) % 3, row = static_cast<int>(align) / 3;
  float y = row == 0 ? r.y : (row == 1 ? r.y + (r.height - total) * 0.5f : r.yMax() - total);
  // What remains once the mean scale is taken out. A plain scale of 2 leaves the identity; a scale
  // of (4, 1) has s = 2 and leaves factors of 2 and 0.5.
  GuiLinear lin{m.a / s, m.b / s, m.c / s, m.d / s};
  for (const std::string& line : lines) {
    float w = backend_->TextWidth(line, px) / s;
    float x = col == 0 ? r.x : (col == 1 ? r.x + (r.width - w) * 0.5f : r.xMax() - w);
    // Whole pixels keep unrotated glyphs crisp.
    Vec2 o = m.Apply({x, y});
    if (lin.identity()) o = {std::round(o.x), std::round(o.y)};
    backend_->Text(line, o, px, c, lin);
    y += lineH;
  }
}

void Gui::DrawText(Rect r, std::string_view text, const GuiStyle& style, Color textColor) {
  DrawLines(matrix, Inset(r, style.padding), text, FontSize(style), style.alignment, style.wordWrap, textColor);
}

// Bypasses the matrix for the length of the call, so rectangle and size are in pixels. The
// GUI-wide color and enabled still take effect.
void Gui::DrawScreenText(Rect screenRect, std::string_view text, float pixelSize, Color c, TextAnchor alignment, bool wrap) {
  GuiMatrix saved = matrix;
  matrix = GuiMatrix::Identity();
  DrawLines(matrix, screenRect, text, pixelSize, alignment, wrap, c);
  matrix = saved;
}

Vec2 Gui::MeasureScreenText(std::string_view text, float px) {
  std::vector<std::string> lines = BreakLines(text, px, 0, false);
  float w = 0;
  for (auto& l : lines) w = std::max(w, backend_->TextWidth(l, px));
  return {w, backend_->LineHeight(px) * lines.size()};
}

void Gui::DrawScreenQuad(Rect r, Texture* image, Color c) {
  GuiMatrix saved = matrix;
  matrix = GuiMatrix::Identity();
  DrawGuiQuad(r, image, {0, 0, 1, 1}, c);
  matrix = saved;
}

// ---- controls ----------------------------------------------------------------------------------

bool Gui::Button(Rect r, std::string_view text, const GuiStyle& style) {
  EnsurePass();
  const int id = ++nextId_;
  // The press is taken before the style is chosen, so the button shows its held look in the very
  // pass it is pressed.
  bool pressed = TakePress(r, id);
  if (pressed) Clicked();
  const GuiStyleState& st = style.StateFor(false, Hovered(r), HeldBy(id));
  DrawBackground(r, st);
  DrawText(r, text, style, st.textColor);
  return pressed;
}

bool Gui::Button(Rect r, Texture* image, const GuiStyle& style) {
  EnsurePass();
  const int id = ++nextId_;
  bool pressed = TakePress(r, id);
  if (pressed) Clicked();
  const GuiStyleState& st = style.StateFor(false, Hovered(r), HeldBy(id));
  DrawBackground(r, st);
  DrawTexture(Inset(r, style.padding), image, ScaleMode::ScaleToFit);
  return pressed;
}

void Gui::Label(Rect r, std::string_view text, const GuiStyle& style) {
  EnsurePass();
  ++nextId_;
  DrawBackground(r, style.normal);
  DrawText(r, text, style, style.normal.textColor);
}

void Gui::Box(Rect r, std::string_view text, const GuiStyle& style) { Label(r, text, style); }

// The field stores no text: it returns the edited string, and the caller has to pass that back in
// the next pass. Typed characters and backspaces go to the focused field, always at the end of the
// text.
std::string Gui::TextField(Rect r, std::string_view text, const GuiStyle& style, int maxLength) {
  EnsurePass();
  const int id = ++nextId_;
  if (TakePress(r, id)) {
    // The keyboard is switched on when focus changes. If the field losing focus is called first,
    // it switches the keyboard off and this one turns it on again; if it is called later, it finds
    // the focus already moved and leaves the keyboard alone.
    if (focusedField_ != id) backend_->SetTextInput(true);
    focusedField_ = id;
  } else if (focusedField_ == id &&
             std::any_of(touches_.begin(), touches_.end(), [](const PassTouch& t) { return t.began; })) {
    focusedField_ = 0;  // a press anywhere else takes the keyboard away
    backend_->SetTextInput(false);
  }
  std::string out(text);
  const bool focused = focusedField_ == id;
  if (focused && enabled) {
    // Backspaces are applied before the new characters, and both are used up here. Control
    // characters are skipped; the unsigned cast keeps the bytes of multi-byte characters, which
    // would be negative where char is signed. A negative maxLength means no limit, otherwise whole
    // code points are cut from the end.
    for (; backspaces_ > 0; --backspaces_) PopUtf8(out);
    for (char ch : typed_)
      if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f) out.push_back(ch);
    typed_.clear();
    if (maxLength >= 0)
      while (Utf8Length(out) > static_cast<size_t>(maxLength)) PopUtf8(out);
  }
  const GuiStyleState& st = style.StateFor(focused, Hovered(r), false);
  DrawBackground(r, st);
  DrawText(r, out, style, st.textColor);
  if (focused && backend_->draws()) {
    // The caret after the last character (fields edit at their end).
    const float s = PixelScale(), px = FontSize(style) * s;
    Rect in = Inset(r, style.padding);
    float w = backend_->TextWidth(out, px) / s, h = backend_->LineHeight(px) / s;
    float x = in.x + w + 1;
    if (style.alignment == TextAnchor::MiddleCenter || style.alignment == TextAnchor::UpperCenter ||
        style.alignment == TextAnchor::LowerCenter)
      x = in.x + (in.width + w) * 0.5f + 1;
    DrawGuiQuad({x, in.y + (in.height - h) * 0.5f, std::max(1.0f / s, 1.0f), h}, nullptr, {}, st.textColor);
  }
  return out;
}

float Gui::HorizontalSlider(Rect r, float value, float left, float right, const GuiStyle& slider, const GuiStyle& thumb) {
  EnsurePass();
  const int id = ++nextId_;
  // The result is not needed, because a press shows up through HeldBy just below, in this same
  // pass.
  TakePress(r, id);
  const float thumbW = std::clamp(r.height * 0.6f, std::min(8.0f, r.width), r.width);
  // The distance the thumb can travel, kept above zero for the division below. A slider 100 by 20
  // has a thumb of 12 and a span of 88.
  const float span = std::max(1e-6f, r.width - thumbW);
  const bool held = HeldBy(id) && enabled;
  if (held) {
    for (const Hold& h : holds_) {
      if (h.control != id || h.drag) continue;
      for (const PassTouch& t : touches_)
        if (t.fingerId == h.fingerId) {
          Vec2 q = matrix.Inverse().Apply(t.pos);
          // Puts the middle of the thumb under the finger. With a span of 88, a finger 50 units in
          // gives (50 - 6) / 88 = 0.5, so a range of 0 to 10 yields 5. A finger beyond the ends is
          // clamped to them.
          value = Mathf::LerpUnclamped(left, right, Mathf::Clamp01((q.x - r.x - thumbW * 0.5f) / span));
        }
    }
  }
  // left may be the larger end, so the bounds are sorted before clamping. The position t still
  // runs from left to right, and equal ends give 0 rather than a division by zero.
  float lo = std::min(left, right), hi = std::max(left, right);
  value = std::clamp(value, lo, hi);
  const float t = left == right ? 0.0f : (value - left) / (right - left);
  // A thin track across the middle unless the style brings its own picture.
  const GuiStyleState& track = slider.StateFor(false, false, false);
  if (track.background)
    DrawBackground(r, track);
  else
    DrawBackground({r.x, r.y + r.height * 0.35f, r.width, r.height * 0.3f}, track);
  DrawBackground({r.x + t * span, r.y, thumbW, r.height}, thumb.StateFor(false, Hovered(r), held));
  return value;
}

bool Gui::Toggle(Rect r, bool value, std::string_view text, const GuiStyle& style) {
  EnsurePass();
  const int id = ++nextId_;
  bool pressed = TakePress(r, id);
  const GuiStyleState& st = style.StateFor(value, Hovered(r), HeldBy(id));
  DrawBackground(r, st);
  if (style.drawCheck) {
    float size = std::min(14.0f, r.height - 4);
    Rect box{r.x + 2, r.y + (r.height - size) * 0.5f, size, size};
    DrawGuiQuad(box, nullptr, {}, {0.08f, 0.08f, 0.1f, 0.9f});
    if (value) DrawGuiQuad({box.x + 3, box.y + 3, size - 6, size - 6}, nullptr, {}, {0.4f, 0.75f, 1.0f, 1});
  }
  DrawText(r, text, style, st.textColor);
  // The flipped value is just returned; this pass was drawn with the old one, and the new look
  // appears once the caller passes it back.
  return pressed ? !value : value;
}

void Gui::DrawTexture(Rect r, Texture* image, ScaleMode mode, Color tint) {
  EnsurePass();
  if (!image || image->width() <= 0 || image->height() <= 0) return;
  const float aspect = static_cast<float>(image->width()) / image->height();
  const float boxAspect = r.height > 0 ? r.width / r.height : aspect;
  Rect uv{0, 0, 1, 1};
  // Fitting shrinks the target: a 200 by 100 image in a 100 by 100 box becomes 100 by 50, moved
  // down by 25. Cropping keeps the box and narrows the picture instead, here to the middle half,
  // with uv x = 0.25 and width 0.5. Another mode stretches the image over the box.
  if (mode == ScaleMode::ScaleToFit) {
    if (aspect > boxAspect) {
      float h = r.width / aspect;
      r = {r.x, r.y + (r.height - h) * 0.5f, r.width, h};
    } else {
      float w = r.height * aspect;
      r = {r.x + (r.width - w) * 0.5f, r.y, w, r.height};
    }
  } else if (mode == ScaleMode::ScaleAndCrop) {
    if (aspect > boxAspect) {
      float u = boxAspect / aspect;
      uv = {(1 - u) * 0.5f, 0, u, 1};
    } else {
      float v = aspect / boxAspect;
      uv = {0, (1 - v) * 0.5f, 1, v};
    }
  }
  DrawGuiQuad(r, image, uv, tint);
}

// Opens a clipped region and returns the new scroll position, which the caller keeps and passes in
// again. It must be paired with EndScrollView, which restores the matrix saved here.
Vec2 Gui::BeginScrollView(Rect position, Vec2 scroll, Rect content) {
  EnsurePass();
  const int id = ++nextId_;
  const Rect clip = scrolls_.empty() ? ToScreen(position) : Intersect(ToScreen(position), scrolls_.back().clip);
  const Vec2 maxScroll{std::max(0.0f, content.width - position.width), std::max(0.0f, content.height - position.height)};
  const float s = PixelScale();
  if (enabled) {
    for (const PassTouch& t : touches_)
      if (t.began && !t.claimed && clip.Contains(t.pos)) holds_.push_back({t.fingerId, id, true});
    for (const Hold& h : holds_) {
      if (h.control != id || !h.drag) continue;
      for (const PassTouch& t : touches_)
        if (t.fingerId == h.fingerId && !t.began) scroll -= t.delta / s;
    }
    const Input& in = world_.service<Input>();
    if (in.mousePresent() && clip.Contains({in.mousePosition().x, screenHeight() - in.mousePosition().y}))
      scroll.y -= in.GetAxis("Mouse ScrollWheel") * 200.0f;  // 0.1 a notch: 20 units a notch
  }
  // Content smaller than the view has a maximum of 0 and so stays at the start.
  scroll = {std::clamp(scroll.x, 0.0f, maxScroll.x), std::clamp(scroll.y, 0.0f, maxScroll.y)};
  DrawBackground(position, skin.scrollView.normal);
  if (content.height > position.height) {
    // The thumb is to the view as the view is to the content. A view of 100 over content of 400
    // has a thumb of 25, and a scroll of 150 out of 300 places it 37.5 down.
    float h = position.height * position.height / content.height;
    float y = position.y + (position.height - h) * (maxScroll.y > 0 ? scroll.y / maxScroll.y : 0);
    DrawBackground({position.xMax() - 4, y, 4, h}, skin.verticalScrollbarThumb.normal);
  }
  // Saved before the matrix and layout change below, so that EndScrollView returns to the state
  // outside the view.
  scrolls_.push_back({position, content, matrix, clip, layout_.size()});
  backend_->PushClip(clip);
  matrix = matrix * GuiMatrix::Translate({position.x + content.x - scroll.x, position.y + content.y - scroll.y});
  // The contents get a layout column of their own, so automatic controls inside do not move the
  // outer cursor.
  layout_.push_back({false, {4, 4}, {4, 4}, 0});
  return scroll;
}

void Gui::EndScrollView() {
  if (scrolls_.empty()) return;
  ScrollState st = scrolls_.back();
  scrolls_.pop_back();
  backend_->PopClip();
  matrix = st.saved;
  // Drops the view's column and any row left open inside it. The minimum keeps resize from adding
  // groups when the layout is already shorter.
  layout_.resize(std::min(layout_.size(), st.layoutDepth));
}

// ---- automatic layout --------------------------------------------------------------------------

Vec2 Gui::CalcSize(std::string_view text, const GuiStyle& style) {
  const float s = PixelScale(), px = FontSize(style) * s;
  std::vector<std::string> lines = BreakLines(text, px, 0, false);
  float w = 0;
  for (auto& l : lines) w = std::max(w, backend_->TextWidth(l, px));
  return {w / s + style.padding.left + style.padding.right,
          backend_->LineHeight(px) * lines.size() / s + style.padding.top + style.padding.bottom};
}

// Hands out the cursor position and moves the cursor on by the size plus a gap of 4. Starting at y
// = 4, a control 20 high sends the next one in a column to y = 28. extent keeps the largest size
// across the direction of flow, which EndHorizontal needs.
Rect Gui::LayoutNext(Vec2 size) {
  if (layout_.empty()) layout_.push_back({false, {4, 4}, {4, 4}, 0});
  LayoutGroup& g = layout_.back();
  Rect r{g.cursor.x, g.cursor.y, size.x, size.y};
  if (g.horizontal) {
    g.cursor.x += size.x + 4;
    g.extent = std::max(g.extent, size.y);
  } else {
    g.cursor.y += size.y + 4;
    g.extent = std::max(g.extent, size.x);
  }
  return r;
}

void Gui::LayoutLabel(std::string_view text, const GuiStyle& style) {
  EnsurePass();
  Label(LayoutNext(CalcSize(text, style)), text, style);
}

bool Gui::LayoutButton(std::string_view text, const GuiStyle& style) {
  EnsurePass();
  return Button(LayoutNext(CalcSize(text, style)), text, style);
}

void Gui::LayoutSpace(float units) {
  // Layout calls may come without an enclosing group, so a default column starting at (4, 4) is
  // made on demand. The space is added as given, without the gap of 4.
  if (layout_.empty()) layout_.push_back({false, {4, 4}, {4, 4}, 0});
  LayoutGroup& g = layout_.back();
  (g.horizontal ? g.cursor.x : g.cursor.y) += units;
}

void Gui::BeginHorizontal() {
  if (layout_.empty()) layout_.push_back({false, {4, 4}, {4, 4}, 0});
  // The row starts at the parent's cursor, copied out first because push_back may move the groups
  // in memory.
  Vec2 at = layout_.back().cursor;
  layout_.push_back({true, at, at, 0});
}

void Gui::EndHorizontal() {
  // An unmatched call is ignored, so the outermost group is never popped and parent below exists.
  if (layout_.size() < 2 || !layout_.back().horizontal) return;
  LayoutGroup row = layout_.back();
  layout_.pop_back();
  LayoutGroup& parent = layout_.back();
  if (parent.horizontal) {
    parent.cursor.x = row.cursor.x;
    parent.extent = std::max(parent.extent, row.extent);
  } else {
    // A column continues below the tallest item of the row: items 20 and 30 high in a row at y = 4
    // send the next control to 38. A parent row has its cursor moved to where this row ended, with
    // the gap already included.
    parent.cursor.y += row.extent + 4;
    parent.extent = std::max(parent.extent, row.cursor.x - row.origin.x);
  }
}

}  // namespace dw
