/*
 * Builds a derby from a frozen scene file, for a benchmark to step or for a whole process that
 * reports its peak memory. The scene JSON is edited in memory for the wanted number of cars,
 * dumped to text and loaded through SceneManager; one frame then spawns the cars, whose CarControl
 * pointers are collected. Seed the world's random before loading, so that whatever the load and
 * first frame draw is repeatable.
 */
#include "FrozenDerby.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/core/World.h"
#include "platform/data/DataFiles.h"
#include "platform/data/FieldCodecs.h"
#include "platform/scenes/SceneManager.h"
#include "play/CarControl.h"
#include "play/mainSceneScript.h"

namespace dw::bench {

namespace {
Json FrozenScene(int cars) {
  const std::string file = std::string(DW_BENCH_DATA_DIR) + "/derbytrack1.json";
  Json doc = DataFiles::ParseJson(DataFiles::ReadText(file, file), file);
  Json* spawns = nullptr;
  Json* setup = nullptr;
  for (Json& o : doc["objects"]) {
    if (o.value("name", "") == "spawns") spawns = &o["children"];
    if (o.value("name", "") == "mainSceneObject") setup = &o["components"][0];
  }
  if (!spawns || !setup) throw DataError(file, "/objects", "expected the spawns and mainSceneObject objects");
  (*setup)["botsCount"] = cars - 1;
  Json& entries = (*setup)["playerResps"];
  const size_t authored = spawns->size();
  // Each extra point is an authored one turned about the centre by half their spacing.
  const float turn = 180.0f / static_cast<float>(authored), rad = turn * 3.14159265f / 180.0f;
  // With 10 authored points and 10 entries, 20 cars take k from 0 to 9, adding spawn10 to spawn19,
  // each turned 18 degrees.
  for (size_t k = 0; entries.size() < static_cast<size_t>(cars); ++k) {
    Json extra = (*spawns)[k % authored];
    const float x = extra["position"][0], z = extra["position"][2];
    extra["name"] = "spawn" + std::to_string(authored + k);
    // At 18 degrees, x 0, z 10 becomes about 3.1, 9.5; the yaw grows by the same turn, so the car
    // keeps its angle to the centre.
    extra["position"][0] = x * std::cos(rad) + z * std::sin(rad);
    extra["position"][2] = -x * std::sin(rad) + z * std::cos(rad);
    extra["rotation"][1] = static_cast<float>(extra["rotation"][1]) + turn;
    spawns->push_back(extra);
    entries.push_back("spawns/" + extra["name"].get<std::string>());
  }
  return doc;
}
}  // namespace

std::vector<CarControl*> LoadFrozenDerby(World& world, int cars) {
  world.service<SceneManager>().LoadSceneFromString(FrozenScene(cars).dump(), "derbytrack1");
  world.Frame(world.time().fixedDeltaTime);  // the scene setup spawns the cars on its start
  auto* script = world.Find("mainSceneObject")->GetComponent<mainSceneScript>();
  std::vector<CarControl*> out;
  // Missing cars are left out, so the result can be shorter than asked; callers that need every
  // car compare the size.
  if (GameObject* player = script->run().playerCar.get()) out.push_back(player->GetComponent<CarControl>());
  for (auto& b : script->run().bots)
    if (b) out.push_back(b->GetComponent<CarControl>());
  return out;
}

int RunDerbyAlone(int cars, float seconds, int runs) {
  for (int run = 0; run < runs; ++run) {
    World world;
    world.random().Seed(7);
    LoadFrozenDerby(world, cars);
    world.Simulate(seconds);
  }
  // This process's own high-water mark: what getrusage gives a child started from a running
  // program counts the parent's pages it began with.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) {
      // The parent searches for this label and reads the number after it; atol skips the padding
      // and stops at the unit.
      std::printf("\npeak-kB %ld\n", std::atol(line.c_str() + 6));
      return 0;
    }
  return 1;
}

}  // namespace dw::bench
