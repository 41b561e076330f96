/*
 * Draws the GUI with Dear ImGui over SDL2 and OpenGL, using its own ImGui context and only the
 * background draw list, no ImGui windows. BeginFrame opens the frame and fetches the list, the
 * drawing calls append to it, and EndFrame renders it and then bakes font sizes that were missed.
 * Outside that span the list is null and drawing calls do nothing. SDL events reach ImGui through
 * a hook on the window.
 */
#include "platform/gui/ImGuiBackend.h"

#include <GL/glew.h>
#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "platform/app/Window.h"
#include "platform/core/Log.h"
#include "platform/render/Texture.h"

namespace dw {

namespace {

const char* FontFile() {
  static const char* candidates[] = {DW_DATA_DIR "/fonts/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
  for (const char* c : candidates)
    if (std::filesystem::exists(c)) return c;
  return nullptr;
}

ImU32 ToImColor(Color c) {
  auto b = [](float v) { return static_cast<int>(std::lround(Mathf::Clamp01(v) * 255.0f)); };
  return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a));
}

// The lead byte carries the top bits and each following byte six more: 0x416 becomes 0xD0 0x96.
void AppendUtf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

class ImGuiBackend : public GuiBackend {
 public:
  explicit ImGuiBackend(Window& window) : alive_(std::make_shared<bool>(true)) {
    IMGUI_CHECKVERSION();
    ctx_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini next to the game
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    fontFile_ = FontFile();
    if (!fontFile_) Log::Warning("DejaVu Sans not found (install fonts-dejavu-core); the GUI uses ImGui's own font");
    // FontFor relies on at least one font being present, so this size is added before anything can
    // ask for text.
    AddFont(16);
    io.Fonts->Build();
    ok_ = ImGui_ImplSDL2_InitForOpenGL(window.sdlWindow(), window.glContext()) && ImGui_ImplOpenGL3_Init("#version 330 core");
    // The hook captures the context and the shared flag rather than `this`, so it can outlive the
    // backend and still find out that the context is gone.
    ImGuiContext* ctx = ctx_;
    std::shared_ptr<bool> alive = alive_;
    window.AddEventHook([ctx, alive](const SDL_Event& e) {
      if (!*alive) return false;
      ImGuiContext* prev = ImGui::GetCurrentContext();
      ImGui::SetCurrentContext(ctx);
      ImGui_ImplSDL2_ProcessEvent(&e);
      ImGui::SetCurrentContext(prev);
      return false;  // the game's input sees every event: presses come from touches
    });
  }

  // The flag goes down first so the hook stops using the context. The renderer and platform parts
  // shut down while the context still exists, and only if they started.
  ~ImGuiBackend() override {
    *alive_ = false;
    ImGui::SetCurrentContext(ctx_);
    if (ok_) {
      ImGui_ImplOpenGL3_Shutdown();
      ImGui_ImplSDL2_Shutdown();
    }
    ImGui::DestroyContext(ctx_);
  }

  bool ok() const { return ok_; }
  bool draws() const override { return true; }

  void BeginFrame(int w, int h) override {
    ImGui::SetCurrentContext(ctx_);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // These values are set between the two calls on purpose: ImGui_ImplSDL2_NewFrame fills in its
    // own, and ImGui::NewFrame uses whatever stands here.
    ImGuiIO& io = ImGui::GetIO();
    // Everything is laid out in drawable pixels, whatever SDL says about points.
    io.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    // ImGui requires a positive time step, so a zero one is raised.
    io.DeltaTime = std::max(io.DeltaTime, 1e-4f);
    ImGui::NewFrame();
    dl_ = ImGui::GetBackgroundDrawList();
    inFrame_ = true;
  }

  void EndFrame() override {
    if (!inFrame_) return;
    inFrame_ = false;
    ImGui::SetCurrentContext(ctx_);
    ImGui::Render();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);  // on top of the finished scene, in the window
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    dl_ = nullptr;
    // The atlas may not change while a frame is open, and the draw data just rendered refers to
    // the old texture, so baking waits until here.
    BakeWantedFonts();
  }

  void FillQuad(const GuiQuad& q, Color c) override {
    if (!dl_) return;
    dl_->AddQuadFilled(V(q.p[0]), V(q.p[1]), V(q.p[2]), V(q.p[3]), ToImColor(c));
  }

  void ImageQuad(const GuiQuad& q, Texture& tex, Rect uv, Color tint) override {
    if (!dl_) return;
    unsigned name = 0;
    if (auto* t2 = dynamic_cast<Texture2D*>(&tex))
      name = t2->glTextureUpToDate();
    else
      name = tex.glTexture();
    // Without a GL texture the quad is skipped.
    if (!name) return;
    // GL keeps image rows bottom-up: the picture's top edge is v = 1.
    ImVec2 uv0(uv.x, 1 - uv.y), uv1(uv.xMax(), 1 - uv.y), uv2(uv.xMax(), 1 - uv.yMax()), uv3(uv.x, 1 - uv.yMax());
    dl_->AddImageQuad(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(name)), V(q.p[0]), V(q.p[1]), V(q.p[2]),
                      V(q.p[3]), uv0, uv1, uv2, uv3, ToImColor(tint));
  }

  void Text(std::string_view text, Vec2 origin, float px, Color c, GuiLinear lin) override {
    if (!dl_ || text.empty()) return;
    ImFont* f = FontFor(px);
    // Only vertices from this index on belong to this line, so the transform below leaves earlier
    // drawing alone. For a quarter turn clockwise (a 0, b 1, c -1, d 0) a vertex 10 to the right
    // of the origin ends up 10 below it.
    const int first = dl_->VtxBuffer.Size;
    dl_->AddText(f, px, V(origin), ToImColor(c), text.data(), text.data() + text.size());
    if (lin.identity()) return;
    for (int i = first; i < dl_->VtxBuffer.Size; ++i) {
      ImVec2& p = dl_->VtxBuffer[i].pos;
      float dx = p.x - origin.x, dy = p.y - origin.y;
      p = ImVec2(origin.x + lin.a * dx + lin.c * dy, origin.y + lin.b * dx + lin.d * dy);
    }
  }

  // The last argument intersects the rectangle with the current clip, which gives the nesting
  // GuiBackend promises.
  void PushClip(Rect r) override {
    if (dl_) dl_->PushClipRect(ImVec2(r.x, r.y), ImVec2(r.xMax(), r.yMax()), true);
  }
  void PopClip() override {
    if (dl_) dl_->PopClipRect();
  }

  float TextWidth(std::string_view text, float px) override {
    if (text.empty()) return 0;
    // Taking the font the same way as Text keeps measured and drawn widths in step.
    ImFont* f = FontFor(px);
    return f->CalcTextSizeA(px, FLT_MAX, 0, text.data(), text.data() + text.size()).x;
  }

  // Call it between BeginFrame and EndFrame: ImGui empties its character queue when the frame
  // ends. A held backspace repeats at ImGui's rate, adding at most one per call.
  void TakeTextInput(std::string& typed, int& backspaces) override {
    if (!inFrame_) return;
    ImGuiIO& io = ImGui::GetIO();
    for (ImWchar ch : io.InputQueueCharacters) AppendUtf8(typed, ch);
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Backspace), true)) ++backspaces;
  }

  void SetTextInput(bool on) override {
    if (on)
      SDL_StartTextInput();
    else
      SDL_StopTextInput();
  }

 private:
  static ImVec2 V(Vec2 p) { return ImVec2(p.x, p.y); }

  // Sizes are baked in steps (whole pixels up to 24, then every 4) so a resizing window does
  // not grow the atlas without end.
  static int Quantize(float px) {
    int q = static_cast<int>(std::lround(px));
    // 30 gives 7.5, rounds to 8 and becomes 32; 25 becomes 24.
    if (q > 24) q = static_cast<int>(std::lround(q / 4.0)) * 4;
    return std::clamp(q, 8, 160);
  }

  // This only registers the font; its glyphs are usable once the atlas is built. The TTF is loaded
  // with Latin and Cyrillic glyphs only.
  ImFont* AddFont(int size) {
    ImGuiIO& io = ImGui::GetIO();
    ImFont* f = nullptr;
    if (fontFile_) {
      ImFontConfig cfg;
      cfg.OversampleH = size > 32 ? 1 : 2;
      cfg.OversampleV = 1;
      f = io.Fonts->AddFontFromFileTTF(fontFile_, static_cast<float>(size), &cfg, io.Fonts->GetGlyphRangesCyrillic());
    }
    if (!f) {
      ImFontConfig cfg;
      cfg.SizePixels = static_cast<float>(size);
      f = io.Fonts->AddFontDefault(&cfg);
    }
    fonts_[size] = f;
    return f;
  }

  // The baked size nearest the wanted one; a missing size is baked after this frame.
  ImFont* FontFor(float px) {
    int q = Quantize(px);
    if (auto it = fonts_.find(q); it != fonts_.end()) return it->second;
    wanted_.insert(q);
    // With only 16 baked, a request for 30 notes 32 as wanted and uses the 16 font, scaled, for
    // now. On a tie the smaller size wins, since the map runs upwards and the comparison is
    // strict.
    auto best = fonts_.begin();
    for (auto it = fonts_.begin(); it != fonts_.end(); ++it)
      if (std::abs(it->first - q) < std::abs(best->first - q)) best = it;
    return best->second;
  }

  void BakeWantedFonts() {
    if (wanted_.empty()) return;
    for (int size : wanted_) AddFont(size);
    wanted_.clear();
    // Build redoes the whole atlas, so the GL texture made from the old one has to be replaced as
    // well.
    ImGui::GetIO().Fonts->Build();
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }

  ImGuiContext* ctx_ = nullptr;
  std::shared_ptr<bool> alive_;
  bool ok_ = false;
  bool inFrame_ = false;
  ImDrawList* dl_ = nullptr;
  const char* fontFile_ = nullptr;
  std::map<int, ImFont*> fonts_;
  // A set, because many texts in one frame may ask for the same missing size.
  std::set<int> wanted_;
};

}  // namespace

// Returns null when ImGui fails to start; the half-made backend is destroyed on the way out, which
// also silences its event hook.
std::unique_ptr<GuiBackend> MakeImGuiBackend(Window& window) {
  auto b = std::make_unique<ImGuiBackend>(window);
  if (!b->ok()) {
    Log::Warning("the GUI cannot start on this window; it runs without drawing");
    return nullptr;
  }
  return b;
}

}  // namespace dw
