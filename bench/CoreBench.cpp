// The cost of the frame loop itself and of loading a scene, each beside the plain work it
// wraps: virtual calls over the same components, and parsing the same JSON.
#include <benchmark/benchmark.h>

#include "Ratios.h"
#include "platform/core/World.h"
#include "platform/data/DataFiles.h"
#include "platform/data/FieldCodecs.h"
#include "platform/data/SceneLoader.h"
#include "platform/scenes/SceneManager.h"

namespace dw {

// A component whose hooks do nothing: what is left is the loop's own cost.
class IdleComponent : public Behaviour {
 public:
  float speed = 1;
  Vec3 offset;
  void FixedUpdate() override {}
  void Update() override {}
  void LateUpdate() override {}
  void OnGUI() override {}
  // These names are the keys ThousandObjectScene writes, so the scene load has fields to fill in.
  static void Reflect(auto& t) { t.field("speed", &IdleComponent::speed).field("offset", &IdleComponent::offset); }
};
DW_COMPONENT(IdleComponent)

namespace {

constexpr int kObjects = 1000, kPerObject = 3;
// With 1000 objects of 3 components this makes 12,000 hook calls per iteration, the count both
// loops below divide by. It must change if a frame comes to run more hooks.
constexpr int kHooksPerFrame = 4;  // one fixed step, Update, LateUpdate, OnGUI

void Populate(World& w) {
  for (int i = 0; i < kObjects; ++i) {
    GameObject& g = w.CreateObject("o" + std::to_string(i));
    for (int c = 0; c < kPerObject; ++c) g.AddComponent<IdleComponent>();
  }
  // Without this first frame, the one-off cost of starting the components would fall inside the
  // timed loop.
  w.Frame(0.02f);  // everything has started
}

void BM_WorldFrame(benchmark::State& state) {
  World w;
  Populate(w);
  for (auto _ : state) w.Frame(0.02f);
  // The flags multiply the count by the iterations, divide by the time and invert the result,
  // giving seconds per hook. If a frame took 60 us, 60e-6 / 12,000 = 5e-9, which the console shows
  // as 5n.
  state.counters["ns/hook"] = benchmark::Counter(static_cast<double>(kObjects * kPerObject * kHooksPerFrame),
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_WorldFrame);

void BM_PlainVirtualLoop(benchmark::State& state) {
  World w;
  Populate(w);
  // Flattened before timing, so that the loop pays for the calls and not for finding the
  // components. The pointers are borrowed from the world, and nothing is added or removed while
  // they are in use.
  std::vector<Behaviour*> all;
  for (GameObject* g : w.objects())
    for (auto& c : g->components()) all.push_back(c.get());
  for (auto _ : state) {
    // One pass per hook over all components, the same 12,000 calls as a frame with one fixed step.
    for (Behaviour* b : all) b->FixedUpdate();
    for (Behaviour* b : all) b->Update();
    for (Behaviour* b : all) b->LateUpdate();
    for (Behaviour* b : all) b->OnGUI();
    // Makes the compiler assume memory has changed, so it can't carry work over from one iteration
    // to the next.
    benchmark::ClobberMemory();
  }
  state.counters["ns/hook"] = benchmark::Counter(static_cast<double>(kObjects * kPerObject * kHooksPerFrame),
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainVirtualLoop);

std::string ThousandObjectScene() {
  Json objs = Json::array();
  for (int i = 0; i < kObjects; ++i) {
    // Object 400 gets position (200, 0, 100) and a 40 degree turn, as 400 % 360 = 40. The second
    // component names only its type and so keeps its default fields.
    objs.push_back({{"name", "o" + std::to_string(i)},
                    {"position", {i * 0.5, 0, i * 0.25}},
                    {"rotation", {0, i % 360, 0}},
                    {"components", {{{"type", "IdleComponent"}, {"speed", i}, {"offset", {1, 2, 3}}},
                                    {{"type", "IdleComponent"}}}}});
  }
  return Json{{"objects", objs}}.dump();
}

void BM_SceneLoad1000(benchmark::State& state) {
  std::string text = ThousandObjectScene();
  for (auto _ : state) {
    // Each load gets a fresh world, so objects don't pile up between iterations. Making the world,
    // fetching its scene service and destroying it all happen with the clock stopped.
    state.PauseTiming();
    auto w = std::make_unique<World>();
    auto& scenes = w->service<SceneManager>();
    state.ResumeTiming();
    scenes.LoadSceneFromString(text, "bench");
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SceneLoad1000)->Unit(benchmark::kMillisecond);

void BM_ParseJson1000(benchmark::State& state) {
  std::string text = ThousandObjectScene();
  // The parsed value is otherwise unused; this keeps the parse from being optimised away.
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
}
BENCHMARK(BM_ParseJson1000)->Unit(benchmark::kMillisecond);

// Initialising this constant registers both ratios. The second call runs only because the first
// returns true.
const bool kRatios = bench::AddRatio("frame loop, 1000 objects x 3 idle components / virtual calls", "BM_WorldFrame",
                                     "BM_PlainVirtualLoop", 2.0) &&
                     bench::AddRatio("scene load, 1000 objects / parsing its JSON alone", "BM_SceneLoad1000",
                                     "BM_ParseJson1000", 3.0);

}  // namespace
}  // namespace dw
