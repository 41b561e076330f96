#pragma once
// The small fixture every component test starts from: a world with its data folder, an
// in-memory store, and a way to load a scene from a JSON string and run it.
#include <chrono>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/data/DataFiles.h"
#include "platform/scenes/SceneManager.h"

namespace dw::test {

struct TestWorld {
  World world;
  bool overlaid = (world.service<DataFiles>().AddOverlay(DW_TEST_DATA_DIR), true);
  SceneManager& scenes = world.service<SceneManager>();

  void Load(const std::string& json) { scenes.LoadSceneFromString(json); }
  // Frames of one fixed step each for `seconds` of unscaled time.
  void Simulate(float seconds) { world.Simulate(seconds); }
  void Frame(float dt = 0.02f) { world.Frame(dt); }
  // Fixed steps until `done` holds or `seconds` ran out; the simulated seconds it took, or a
  // negative number when it never held.
  float StepUntil(const std::function<bool()>& done, float seconds) {
    const float dt = world.time().fixedDeltaTime;
    for (float t = 0; t < seconds; t += dt) {
      if (done()) return t;
      Frame(dt);
    }
    return done() ? seconds : -1.0f;
  }
  GameObject& Find(const std::string& name) {
    GameObject* g = world.Find(name);
    if (!g) throw std::runtime_error("no object " + name);
    return *g;
  }
};

// Frames of every world until pred holds, for games that talk over the network: the wall-clock
// bound is a safety net against a hang, never a measurement.
template <class Pred>
bool FramesUntil(std::initializer_list<TestWorld*> worlds, Pred pred, double seconds = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    for (TestWorld* w : worlds) w->Frame();
  }
  return true;
}

}  // namespace dw::test
