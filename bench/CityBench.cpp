// What the city's traffic costs a fixed step, each figure from worlds stepped in turn in one
// loop (one whole frame of one fixed step each, as the headless game runs), so that a busy
// machine slows every side alike (a switched-off traffic car: TrafficBench.cpp):
// - an active traffic car against a derby car: five traffic cars lapping outside the frozen
//   derby's walls, and five more derby cars, each against the frozen 5-car derby; goal: a
//   traffic car costs no more than a derby car;
// - the city (derbytrack1 with its traffic, the jeep's 5-car derby in the square) against the
//   frozen 5-car derby alone; goal 2x.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "FrozenDerby.h"
#include "Ratios.h"
#include "platform/core/World.h"
#include "platform/scenes/SceneManager.h"
#include "traffic/carBotScript.h"
#include "traffic/visibleTriggerScript.h"

namespace dw {
namespace {

using bench::ReportFigure;
using bench::ReportRatio;
using Clock = std::chrono::steady_clock;

constexpr int kExtraCars = 5;
constexpr int kWarmup = 50;  // steps: bodies settle on their springs, cars pull away

// One world's fixed steps, timed.
struct Timed {
  World world;
  Clock::duration spent{};
  void Step() {
    const auto a = Clock::now();
    world.Frame(world.time().fixedDeltaTime);
    spent += Clock::now() - a;
  }
  double UsPerStep(int64_t steps) const {
    return std::chrono::duration<double, std::micro>(spent).count() / static_cast<double>(steps);
  }
};

// A traffic car lapping a 60 m square in list mode, its corners at (x0, z0) .. (x0 + 60, z0 + 60).
void LappingCar(World& w, float x0, float z0, int n) {
  auto& scenes = w.service<SceneManager>();
  GameObject* car = scenes.Instantiate("trafficCar2Prefab", {x0, 0.05f, z0}, Quat::Identity());
  auto* bot = car->GetComponent<carBotScript>();
  bot->randomTargets = false;
  const Vec3 corners[] = {{0, 0, 60}, {60, 0, 60}, {60, 0, 0}, {0, 0, 0}};
  for (Vec3 c : corners) {
    GameObject& wp = w.CreateObject("lap" + std::to_string(n));
    wp.transform().SetPosition(Vec3{x0, 0, z0} + c);
    bot->target.emplace_back(&wp);
  }
}

template <class... W>
int64_t StepInTurn(benchmark::State& state, W&... worlds) {
  for (int i = 0; i < kWarmup; ++i) (worlds.world.Frame(worlds.world.time().fixedDeltaTime), ...);
  (void(worlds.spent = {}), ...);
  int64_t steps = 0;
  for (auto _ : state) {
    (worlds.Step(), ...);
    ++steps;
  }
  return steps;
}

void BM_ActiveTrafficCarAgainstADerbyCar(benchmark::State& state) {
  Timed derby, moreDerby, traffic;
  derby.world.random().Seed(7);
  moreDerby.world.random().Seed(7);
  traffic.world.random().Seed(7);
  bench::LoadFrozenDerby(derby.world, 5);
  bench::LoadFrozenDerby(moreDerby.world, 5 + kExtraCars);
  bench::LoadFrozenDerby(traffic.world, 5);
  // Outside the square's walls, on the frozen arena's paving.
  for (int i = 0; i < kExtraCars; ++i) LappingCar(traffic.world, -200.0f + 80.0f * static_cast<float>(i), 120, i);
  const int64_t steps = StepInTurn(state, derby, moreDerby, traffic);
  const double base = derby.UsPerStep(steps);
  const double derbyCar = (moreDerby.UsPerStep(steps) - base) / kExtraCars;
  const double trafficCar = (traffic.UsPerStep(steps) - base) / kExtraCars;
  ReportFigure("city: a derby car, per fixed step", derbyCar, "us");
  ReportFigure("city: an active traffic car, per fixed step", trafficCar, "us");
  ReportRatio("city: an active traffic car / a derby car, per fixed step", trafficCar / derbyCar, 1.0);
}

void BM_CityAgainstTheDerbyAlone(benchmark::State& state) {
  Timed city, derby;
  city.world.random().Seed(7);
  derby.world.random().Seed(7);
  city.world.service<SceneManager>().LoadSceneNow("derbytrack1");
  bench::LoadFrozenDerby(derby.world, 5);
  const int64_t steps = StepInTurn(state, city, derby);
  // Placed traffic and the AI loop's cars alike are switched on by their visibility triggers.
  int on = 0;
  for (const visibleTriggerScript* v : city.world.FindObjectsOfType<visibleTriggerScript>()) on += v->isActive ? 1 : 0;
  ReportFigure("city: traffic cars on at the end (the camera in the square)", on, "cars");
  ReportFigure("city: derbytrack1 with its traffic and the 5-car derby, per fixed step", city.UsPerStep(steps), "us");
  ReportRatio("city: derbytrack1 with traffic and the 5-car derby / the frozen 5-car derby", city.UsPerStep(steps) / derby.UsPerStep(steps), 2.0);
}

// 1500 steps: 30 s of play, long enough to average, short enough that the derby is still one.
BENCHMARK(BM_ActiveTrafficCarAgainstADerbyCar)->Iterations(1500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CityAgainstTheDerbyAlone)->Iterations(1500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dw
