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
  // While above 0 the world runs as if timeScale were 0, and timeScale keeps the value the game
  // gave it. Whatever covers the whole game (a full-screen ad) takes a hold and gives it back,
  // so it neither fights the pause menu's or the map's own writes nor has to guess what to
  // restore; holds nest and outlive scene loads.
  int pauseHolds = 0;
  float effectiveTimeScale() const { return pauseHolds > 0 ? 0.0f : timeScale; }
  // s; a longer frame is cut to this before scaling, so a slow frame cannot pile up fixed
  // steps without end (at most 12 steps a frame at the default step).
  float maximumDeltaTime = 0.25f;
  long frameCount = 0;
  bool inFixedStep = false;
};

}  // namespace dw
