// Leaving a large scene: every object of the old scene is destroyed when the next one loads.
// The cost must grow with the number of objects, not with its square, so the benchmark runs the
// same scene shape at 10,000 and 40,000 objects and reports the ratio of the two times (4 when
// destruction is linear; 16 when it is quadratic).
#include <benchmark/benchmark.h>

#include <string>

#include "Ratios.h"
#include "platform/core/World.h"
#include "platform/scenes/SceneManager.h"

namespace dw {
namespace {

// Half the objects are roots, each holding one child; every object has a box collider and
// every fourth a body, the mix of an arena or a city block.
std::string BigScene(int objects) {
  std::string json = R"({"objects": [)";
  for (int i = 0; i < objects / 2; ++i) {
    const float x = static_cast<float>(i % 200) * 3.0f, z = static_cast<float>(i / 200) * 3.0f;
    if (i) json += ",";
    json += R"({"name": "o)" + std::to_string(i) + R"(", "position": [)" + std::to_string(x) + ", 0, " +
            std::to_string(z) + R"(], "components": [{"type": "BoxCollider"})" +
            (i % 2 == 0 ? std::string(R"(, {"type": "Rigidbody", "isKinematic": true})") : std::string()) +
            R"(], "children": [{"name": "c", "components": [{"type": "BoxCollider"}]}]})";
  }
  return json + "]}";
}

void BM_LeaveScene(benchmark::State& state) {
  const std::string scene = BigScene(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    World w;
    auto& scenes = w.service<SceneManager>();
    scenes.LoadSceneFromString(scene, "big");
    w.Frame(0.02f);
    state.ResumeTiming();
    scenes.LoadSceneFromString(R"({"objects": [{"name": "next"}]})", "next");
    w.Frame(0.02f);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LeaveScene)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(3);

const bool kLinear = bench::AddRatio("leaving a scene: 40,000 objects against 10,000 (linear: 4)",
                                     "BM_LeaveScene/40000/iterations:3", "BM_LeaveScene/10000/iterations:3", 6.0);

}  // namespace
}  // namespace dw
