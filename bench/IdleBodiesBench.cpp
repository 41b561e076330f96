// What bodies that do nothing cost the physics step: kinematic bodies nobody moves (parked
// props, doors, city furniture) and bodies on switched-off objects. Each world holds the same
// few falling crates on a floor; the idle ones stand apart from everything. The goal is that
// 400 idle bodies leave the step's time within 10 % of the world without them.
#include <benchmark/benchmark.h>

#include "Ratios.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace dw {
namespace {

constexpr int kIdle = 400;
constexpr int kCrates = 20;

enum class Idle { None, Kinematic, SwitchedOff };

void Fill(World& w, Idle idle) {
  GameObject& floor = w.CreateObject("floor");
  floor.transform().SetPosition({0, -0.5f, 0});
  floor.AddComponent<BoxCollider>().SetSize({200, 1, 200});
  for (int i = 0; i < kCrates; ++i) {
    GameObject& c = w.CreateObject("crate");
    c.transform().SetPosition({static_cast<float>(i % 5) * 2.0f, 0.5f + static_cast<float>(i / 5) * 1.5f, 0});
    c.AddComponent<Rigidbody>().SetMass(50);
    c.AddComponent<BoxCollider>();
  }
  if (idle == Idle::None) return;
  for (int i = 0; i < kIdle; ++i) {
    GameObject& p = w.CreateObject("prop");
    p.transform().SetPosition({-90.0f + static_cast<float>(i % 40) * 4.0f, 1, 20.0f + static_cast<float>(i / 40) * 4.0f});
    auto& rb = p.AddComponent<Rigidbody>();
    rb.SetKinematic(true);
    p.AddComponent<BoxCollider>();
    if (idle == Idle::SwitchedOff) p.SetActive(false);
  }
}

void Run(benchmark::State& state, Idle idle) {
  World w;
  Fill(w, idle);
  Physics& physics = w.service<Physics>();
  for (int i = 0; i < 5; ++i) w.Frame(0.02f);  // started; the crates still fall and tumble
  for (auto _ : state) physics.FixedStep(0.02f);
}

void BM_StepWithoutIdleBodies(benchmark::State& s) { Run(s, Idle::None); }
void BM_StepWithIdleKinematicBodies(benchmark::State& s) { Run(s, Idle::Kinematic); }
void BM_StepWithSwitchedOffBodies(benchmark::State& s) { Run(s, Idle::SwitchedOff); }
BENCHMARK(BM_StepWithoutIdleBodies)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepWithIdleKinematicBodies)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepWithSwitchedOffBodies)->Unit(benchmark::kMicrosecond);

const bool kRatios =
    bench::AddRatio("physics step with 400 idle kinematic bodies / without", "BM_StepWithIdleKinematicBodies",
                    "BM_StepWithoutIdleBodies", 1.1) &&
    bench::AddRatio("physics step with 400 switched-off bodies / without", "BM_StepWithSwitchedOffBodies",
                    "BM_StepWithoutIdleBodies", 1.1);

}  // namespace
}  // namespace dw
