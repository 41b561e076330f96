#pragma once
// Desktop and device input from SDL events into Input:
//   keys        lower-case SDL key names ("escape", "m", "c", "f11", "up", "left shift")
//   touches     SDL finger events, ids 1 and up; the left mouse button is finger 0 (mouse
//               events SDL synthesises from touches are ignored, so a tap is one touch)
//   positions   pixels from the bottom-left corner of the drawable
//   axes        "Horizontal" (left/right, a/d, left stick x), "Vertical" (up/down, w/s, left
//               stick y, right minus left trigger), "Brake" (space, pad A),
//               "Mouse X", "Mouse Y" (motion this frame, 0.1 per pixel), "Mouse ScrollWheel"
//               (0.1 per notch this frame)
//   acceleration the first SDL accelerometer sensor, in g, when the device has one
// Keyboard and pad values add up and are clamped, so either can drive.
#include <cstdint>
#include <map>
#include <string>

#include "platform/core/Math.h"

union SDL_Event;
struct _SDL_GameController;
struct _SDL_Sensor;

namespace dw {

class Input;

class SdlInput {
 public:
  explicit SdlInput(Input& input) : input_(input) {}
  ~SdlInput();

  // Drawable size and the ratio of drawable to window coordinates (high-DPI screens).
  void SetScreen(int drawableWidth, int drawableHeight, float pixelsPerPoint) {
    width_ = drawableWidth, height_ = drawableHeight, scale_ = pixelsPerPoint;
  }
  void BeginFrame();
  void Handle(const SDL_Event& e);
  // Feeds the axes after the frame's events.
  void EndFrame();

 private:
  Vec2 FromWindow(int x, int y) const;
  int FingerId(int64_t sdlFinger, bool allocate);

  Input& input_;
  int width_ = 960, height_ = 640;
  float scale_ = 1;
  Vec2 mouseDelta_;
  float scroll_ = 0;
  bool mouseTouch_ = false;
  std::map<int64_t, int> fingers_;
  std::map<std::string, float> lastFed_;
  int nextFinger_ = 1;
  _SDL_GameController* pad_ = nullptr;
  _SDL_Sensor* accel_ = nullptr;
  bool accelTried_ = false;
};

}  // namespace dw
