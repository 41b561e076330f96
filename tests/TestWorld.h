#pragma once
// The small fixture every component test starts from: a world with its data folder, an
// in-memory store, and a way to load a scene from a JSON string and run it.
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
  GameObject& Find(const std::string& name) {
    GameObject* g = world.Find(name);
    if (!g) throw std::runtime_error("no object " + name);
    return *g;
  }
};

}  // namespace dw::test
