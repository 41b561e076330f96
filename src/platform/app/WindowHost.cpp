// The windowed host: an SDL window with a GL 3.3 core context running the same World loop the
// headless host runs, with real frame times.
//
// One windowed frame:
//   1. clear the window
//   2. World::Frame(dt) — its PollInput pumps SDL events here (window hooks, then SdlInput),
//      then the fixed steps, updates, Render (the cameras) and the GUI pass
//   3. --screenshot: read the finished frame back and write it as a PNG once enough frames ran
//   4. swap (vsync paces the loop)
#include <GL/glew.h>
#include <SDL.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/app/App.h"
#include "platform/app/Window.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/input/SdlInput.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/QualitySettings.h"
#include "platform/scenes/SceneManager.h"

namespace dw {

bool Window::DispatchEvent(const SDL_Event& e) const {
  bool consumed = false;
  for (auto& h : eventHooks_) consumed |= h(e);
  return consumed;
}

void Window::SetFocused(bool f) {
  if (f == focused_) return;
  focused_ = f;
  for (auto& h : focusHooks_) h(f);
}

void Window::SetFullscreen(bool on) {
  if (!window_ || on == fullscreen_) return;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
}

namespace {

bool WritePng(const std::string& file, int w, int h) {
  std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;  // the window has no meaningful alpha
  // GL rows run bottom-up, PNG rows top-down. Turned here rather than with stb's flip switch,
  // which is process-wide and would stay on for every later writer in the process.
  const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(w) * 4;
  for (std::ptrdiff_t top = 0, bottom = h - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(px.begin() + top * row, px.begin() + (top + 1) * row, px.begin() + bottom * row);
  return stbi_write_png(file.c_str(), w, h, 4, px.data(), w * 4) != 0;
}

// Creates the window and context; tries without multisampling when the driver refuses it.
SDL_Window* MakeWindow(const AppOptions& o, SDL_GLContext& ctx) {
  for (int samples : {QualitySettings::current().antiAliasing, 0}) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    SDL_Window* w = SDL_CreateWindow("Dentworks", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w) continue;
    ctx = SDL_GL_CreateContext(w);
    if (ctx) return w;
    SDL_DestroyWindow(w);
    if (samples == 0) break;
  }
  return nullptr;
}

}  // namespace

int RunWindowed(const AppOptions& o) {
  // The game is laid out for a landscape screen: phones and tablets keep it landscape either
  // way up instead of turning it into a tall window (desktops ignore the hint).
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    Log::Error(std::string("cannot open a window (") + SDL_GetError() + "); use --headless to run without one");
    return 3;
  }
  SDL_InitSubSystem(SDL_INIT_SENSOR);
  SDL_GLContext ctx = nullptr;
  SDL_Window* sdlWindow = MakeWindow(o, ctx);
  if (!sdlWindow) {
    Log::Error(std::string("cannot create an OpenGL 3.3 window (") + SDL_GetError() + ")");
    SDL_Quit();
    return 3;
  }
  SDL_GL_MakeCurrent(sdlWindow, ctx);
  glewExperimental = GL_TRUE;
  if (GLenum err = glewInit(); err != GLEW_OK && err != GLEW_ERROR_NO_GLX_DISPLAY) {
    Log::Error(std::string("cannot load OpenGL (") + reinterpret_cast<const char*>(glewGetErrorString(err)) + ")");
    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(sdlWindow);
    SDL_Quit();
    return 3;
  }
  while (glGetError() != GL_NO_ERROR) {
  }  // GLEW's probing of a core context leaves an error behind
  // A screenshot run renders as fast as it can: nobody watches it.
  SDL_GL_SetSwapInterval(o.screenshot.empty() ? 1 : 0);
  GraphicsDevice::Attach();

  int rc = 0;
  {
    World world;
    Window& window = world.emplaceService<Window>(sdlWindow, ctx);
    auto& app = world.service<Application>();
    auto& input = world.service<Input>();
    SdlInput sdlInput(input);

    auto refreshSize = [&] {
      int dw = 0, dh = 0, ww = 0, wh = 0;
      SDL_GL_GetDrawableSize(sdlWindow, &dw, &dh);
      SDL_GetWindowSize(sdlWindow, &ww, &wh);
      window.SetDrawableSize(dw, dh);
      app.screenWidth = dw;
      app.screenHeight = dh;
      sdlInput.SetScreen(dw, dh, ww > 0 ? static_cast<float>(dw) / ww : 1.0f);
    };

    bool closing = false;
    input.AddFeeder([&](Input&) {
      sdlInput.BeginFrame();
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) closing = true;
        if (e.type == SDL_WINDOWEVENT) {
          switch (e.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED: refreshSize(); break;
            case SDL_WINDOWEVENT_FOCUS_LOST: window.SetFocused(false); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: window.SetFocused(true); break;
            default: break;
          }
        }
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
          window.SetFullscreen(!window.fullscreen());
          refreshSize();
        }
        if (window.DispatchEvent(e)) continue;
        sdlInput.Handle(e);
      }
      sdlInput.EndFrame();
    });

    std::string err = SetupWorld(world, o);
    refreshSize();  // SetupWorld wrote the requested size; the real drawable wins
    app.urlOpener = [](const std::string& url) {
      if (SDL_OpenURL(url.c_str()) != 0) Log::Warning("cannot open " + url + ": " + SDL_GetError());
    };
    if (!err.empty()) {
      Log::Error(err);
      rc = 2;
    } else {
      const long shotFrames = o.frames >= 0 ? o.frames : 30;
      const bool shooting = !o.screenshot.empty();
      auto last = std::chrono::steady_clock::now();
      for (long frame = 0;; ++frame) {
        if (!shooting && o.frames >= 0 && frame >= o.frames) break;
        if (o.seconds >= 0 && world.time().unscaledTime >= o.seconds) break;
        if (closing || world.quitRequested()) break;
        auto now = std::chrono::steady_clock::now();
        // Screenshots advance by whole 60 Hz frames so the picture depends on the frame count
        // only, not on how fast a software renderer happens to be.
        float dt = shooting ? 1.0f / 60.0f : std::chrono::duration<float>(now - last).count();
        last = now;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, window.width(), window.height());
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        world.Frame(dt);
        if (shooting && frame + 1 >= std::max(1L, shotFrames)) {
          glFinish();
          if (WritePng(o.screenshot, window.width(), window.height())) {
            Log::Info("wrote " + o.screenshot + " (" + std::to_string(window.width()) + "x" +
                      std::to_string(window.height()) + ", frame " + std::to_string(frame + 1) + ")");
          } else {
            Log::Error(o.screenshot + ": cannot be written");
            rc = 4;
          }
          break;
        }
        SDL_GL_SwapWindow(sdlWindow);
      }
    }
  }  // the world and its GPU objects go while the context still exists

  GraphicsDevice::Detach();
  SDL_GL_DeleteContext(ctx);
  SDL_DestroyWindow(sdlWindow);
  SDL_Quit();
  return rc;
}

}  // namespace dw
