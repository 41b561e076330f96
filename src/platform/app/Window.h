#pragma once
// The window of a windowed run, as a service of the world (absent in headless runs): the SDL
// window and its GL context, fullscreen, focus, and the hooks other modules register into.
//
//   GUI:   AddEventHook sees every SDL event first (feed ImGui there); return true to keep the
//          event from the game's input mapping (ImGui wants the mouse or keyboard).
//   Audio: AddFocusHook is told false when the window loses focus and true when it regains
//          it (pause and resume the mix there).
//
// The host polls events at the start of every frame (inside Input's PollInput), runs
// World::Frame with the context current — Render, then BeginGUI/OnGUI/EndGUI — and swaps
// after the frame, so anything drawn in EndGUI lands on top of the scene.
#include <functional>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace dw {

class Window {
 public:
  Window(SDL_Window* window, void* glContext) : window_(window), context_(glContext) {}

  SDL_Window* sdlWindow() const { return window_; }
  void* glContext() const { return context_; }
  // Drawable size in pixels (what the renderer and Application.screenWidth/Height use).
  int width() const { return width_; }
  int height() const { return height_; }
  bool focused() const { return focused_; }
  bool fullscreen() const { return fullscreen_; }
  void SetFullscreen(bool on);  // desktop-sized borderless; F11 toggles it

  using EventHook = std::function<bool(const SDL_Event&)>;
  using FocusHook = std::function<void(bool focused)>;
  void AddEventHook(EventHook h) { eventHooks_.push_back(std::move(h)); }
  void AddFocusHook(FocusHook h) { focusHooks_.push_back(std::move(h)); }

  // ---- the host's side --------------------------------------------------------------------
  // True when a hook consumed the event.
  bool DispatchEvent(const SDL_Event& e) const;
  void SetFocused(bool f);
  void SetDrawableSize(int w, int h) { width_ = w, height_ = h; }

 private:
  SDL_Window* window_;
  void* context_;
  int width_ = 0, height_ = 0;
  bool focused_ = true;
  bool fullscreen_ = false;
  std::vector<EventHook> eventHooks_;
  std::vector<FocusHook> focusHooks_;
};

}  // namespace dw
