#pragma once
// A hidden SDL window with a GL 3.3 core context for tests that draw. Tests that need it skip
// when there is no X display (scripts/test runs them under Xvfb).
#include <GL/glew.h>
#include <SDL.h>

#include <cstdlib>
#include <string>

#include "platform/render/GraphicsDevice.h"

namespace dw::test {

class GlContext {
 public:
  GlContext(int w = 256, int h = 256) {
    if (!std::getenv("DISPLAY") || SDL_Init(SDL_INIT_VIDEO) != 0) return;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window_ = SDL_CreateWindow("test", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) return;
    ctx_ = SDL_GL_CreateContext(window_);
    if (!ctx_) return;
    glewExperimental = GL_TRUE;
    glewInit();
    while (glGetError() != GL_NO_ERROR) {
    }
    GraphicsDevice::Attach();
    ok_ = true;
  }
  ~GlContext() {
    if (ok_) GraphicsDevice::Detach();
    if (ctx_) SDL_GL_DeleteContext(ctx_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  bool ok() const { return ok_; }

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext ctx_ = nullptr;
  bool ok_ = false;
};

}  // namespace dw::test
