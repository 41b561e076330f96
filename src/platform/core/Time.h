#pragma once

namespace dw {

// The clocks of one world. `time` and `deltaTime` are scaled by `timeScale`; inside a fixed
// step `time` is the fixed clock and `deltaTime` is the step length.
struct Time {
  double time = 0;               // s, scaled
  float deltaTime = 0;           // s, scaled (fixedDeltaTime inside a fixed step)
  double unscaledTime = 0;       // s
  float unscaledDeltaTime = 0;   // s
  double fixedTime = 0;          // s, scaled time of the last fixed step
  float fixedDeltaTime = 0.02f;  // s
  float timeScale = 1.0f;
  // s; a longer frame is cut to this before scaling, so a slow frame cannot pile up fixed
  // steps without end (at most 12 steps a frame at the default step).
  float maximumDeltaTime = 0.25f;
  long frameCount = 0;
  bool inFixedStep = false;
};

}  // namespace dw
