#pragma once
// The GL context the render benchmarks share: one hidden window for the whole run, made on
// first use. Without an X display there is none, and those benchmarks say "not measured".
#include <GL/glew.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/render/GraphicsDevice.h"

namespace dw::bench {

// One hidden window and context for the whole run.
inline bool Gl() {
  static bool ok = [] {
    if (!std::getenv("DISPLAY") || SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* w = SDL_CreateWindow("bench", 0, 0, 960, 640, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!w || !SDL_GL_CreateContext(w)) return false;
    glewExperimental = GL_TRUE;
    glewInit();
    while (glGetError() != GL_NO_ERROR) {
    }
    SDL_GL_SetSwapInterval(0);
    GraphicsDevice::Attach();
    return true;
  }();
  return ok;
}

// The null device draws nothing in no time: a figure from it would say nothing.
inline bool NeedDisplay(benchmark::State& state) {
  if (Gl()) return true;
  state.SkipWithError("no display (run under xvfb-run)");
  return false;
}

}  // namespace dw::bench
