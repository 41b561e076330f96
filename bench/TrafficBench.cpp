// What a city traffic car costs while the camera is far from it: its visibility trigger has
// switched it off, so it runs no hooks and its body is out of the physics world; only the
// trigger stays, a kinematic box that meets nothing. The goal is at most 0.1 µs per such car
// per fixed step. Two streets are stepped in turn, one with the parked cars and one without,
// so that a busy machine slows both alike; the difference, shared out, is one car's cost.
#include <benchmark/benchmark.h>

#include "InTurn.h"
#include "Ratios.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/scenes/SceneManager.h"
#include "traffic/visibleTriggerScript.h"

namespace dw {
namespace {

constexpr int kCars = 400;

struct Street {
  World w;
  explicit Street(int cars) {
    GameObject& ground = w.CreateObject("ground");
    ground.transform().SetPosition({0, -0.5f, 0});
    ground.AddComponent<BoxCollider>().SetSize({600, 1, 600});
    SceneManager& scenes = w.service<SceneManager>();
    for (int i = 0; i < cars; ++i) {
      const Vec3 at{-240.0f + static_cast<float>(i % 20) * 24.0f, 0.05f, -240.0f + static_cast<float>(i / 20) * 24.0f};
      GameObject& car = scenes.InstantiateOrThrow("trafficCar1Prefab", at, Quat::Identity());
      GameObject& trigger = scenes.InstantiateOrThrow("visibleTrigger", at, Quat::Identity());
      trigger.GetComponent<visibleTriggerScript>()->car = car;
    }
    for (int i = 0; i < 5; ++i) Step();  // started: every car is off
  }
  void Step() { w.Frame(0.02f); }
};

void BM_SwitchedOffTrafficCar(benchmark::State& state) {
  Street with(kCars), without(0);
  const bench::InTurnTimes t = bench::StepInTurn(state, with, without, [] {});
  const double perCarUs = (t.FirstUs() - t.SecondUs()) / kCars;
  bench::ReportRatio("a switched-off traffic car per fixed step / 0.1 us", perCarUs / 0.1, 1.0);
  bench::ReportFigure("a switched-off traffic car per fixed step", perCarUs * 1000, "ns");
}
BENCHMARK(BM_SwitchedOffTrafficCar)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dw
