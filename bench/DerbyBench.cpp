// Also: what denting a shipped car's collision hull (its low-detail shell copied, dented and
// made the collider's new convex hull) adds to one impact on that car.
//
// One impact on a finely divided body shell (about 20,000 vertices), dented by CarDamageCharp
// from a collision made up here, measured beside one plain copy of that shell's vertex data
// (positions, normals, uv): a dent touches the patch around its contact and leaves the normals
// to the next drawn frame, so a few copies' worth is the ceiling.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Ratios.h"
#include "VertexCopy.h"
#include "platform/core/World.h"
#include "platform/physics/Collision.h"
#include "platform/render/CarBodyGenerator.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scenes/SceneManager.h"
#include "vehicle/CarDamageCharp.h"

namespace dw {
namespace {

using bench::ReportFigure;
using bench::ReportRatio;

// A generated sedan shell divided finely enough to reach 20,000 vertices.
std::shared_ptr<Mesh> Shell() {
  CarBodySpec s;
  for (s.cellSize = 0.05f;; s.cellSize *= 0.97f) {
    auto m = CarBodyGenerator::Body(s);
    if (m->vertices().size() >= 20000) return m;
  }
}

// A side hit at 12 m/s on the front wing, beside one plain copy of the shell's vertex data,
// the two in turn in one loop so that a busy machine slows both alike. The dent saturates at
// maxDeform after a few iterations, which costs the same per vertex as a fresh one. With
// `drawn` the normals are brought up to date after each impact, as the next drawn frame does
// (headless, nothing reads them).
void ShellImpact(benchmark::State& state, bool drawn) {
  World world;
  GameObject& car = world.CreateObject("car");
  GameObject& body = world.CreateObject("body", &car.transform());
  auto& filter = body.AddComponent<MeshFilter>();
  filter.SetSharedMesh(Shell());
  auto& damage = car.AddComponent<CarDamageCharp>();
  damage.DeformMeshes = {&filter};
  world.Frame(0.02f);  // Start: the starting shape is taken
  Collision hit;
  hit.relativeVelocity = {-12, 0, 2};
  hit.contacts.push_back({car.transform().TransformPoint({0.9f, 0.7f, 1.2f}), {-1, 0, 0}, 0, nullptr, nullptr});
  damage.OnCollisionEnter(hit);  // the first impact builds the grid of the starting shape
  const Mesh& mesh = *filter.mesh();
  bench::VertexCopy copy(mesh);  // normals up to date once, here; the dents edit in place
  using Clock = std::chrono::steady_clock;
  Clock::duration copying{}, denting{};
  for (auto _ : state) {
    auto a = Clock::now();
    copy.Run();
    auto b = Clock::now();
    damage.OnCollisionEnter(hit);
    if (drawn) benchmark::DoNotOptimize(mesh.normals().data());
    benchmark::DoNotOptimize(mesh.vertices().data());
    auto c = Clock::now();
    copying += b - a;
    denting += c - b;
  }
  const double ratio = std::chrono::duration<double>(denting) / std::chrono::duration<double>(copying);
  state.counters["vertices"] = static_cast<double>(mesh.vertices().size());
  state.counters["ratio"] = ratio;
  ReportRatio(drawn ? "dent: the same with its normals redone (a drawn frame) / one copy"
                    : "dent: one impact on a 20k-vertex shell / one copy of its vertices",
              ratio, 3.0);
}
void BM_ShellImpact(benchmark::State& state) { ShellImpact(state, false); }
void BM_ShellImpactDrawn(benchmark::State& state) { ShellImpact(state, true); }
BENCHMARK(BM_ShellImpact)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShellImpactDrawn)->Unit(benchmark::kMicrosecond);

// One impact on a shipped derby car, twice in turn: as the template builds it (body, nodes and
// the collision hull dented) and a twin whose hull is left alone, as a car with box colliders
// would be. The ratio is the hull's share of an impact.
void BM_CarImpactWithHull(benchmark::State& state) {
  World world;
  auto& scenes = world.service<SceneManager>();
  GameObject* withHull = scenes.Instantiate("carJeep7Prefab", {0, 0, 0}, Quat::Identity());
  GameObject* twin = scenes.Instantiate("carJeep7Prefab", {20, 0, 0}, Quat::Identity());
  if (!withHull || !twin) {
    state.SkipWithError("no carJeep7Prefab in data/templates");
    return;
  }
  auto& hulled = *withHull->GetComponent<CarDamageCharp>();
  auto& plain = *twin->GetComponent<CarDamageCharp>();
  plain.DeformColliders.clear();
  world.Frame(0.02f);  // Start: the starting shapes are taken
  auto hitOn = [](GameObject& car) {
    Collision hit;
    hit.relativeVelocity = {-12, 0, 2};
    hit.contacts.push_back({car.transform().TransformPoint({0.9f, 0.7f, 1.2f}), {-1, 0, 0}, 0, nullptr, nullptr});
    return hit;
  };
  const Collision hitHulled = hitOn(*withHull), hitPlain = hitOn(*twin);
  using Clock = std::chrono::steady_clock;
  Clock::duration withTime{}, withoutTime{};
  for (auto _ : state) {
    auto a = Clock::now();
    plain.OnCollisionEnter(hitPlain);
    auto b = Clock::now();
    hulled.OnCollisionEnter(hitHulled);
    auto c = Clock::now();
    withoutTime += b - a;
    withTime += c - b;
  }
  const double with = std::chrono::duration<double>(withTime).count() / static_cast<double>(state.iterations());
  const double ratio = std::chrono::duration<double>(withTime) / std::chrono::duration<double>(withoutTime);
  state.counters["hullVertices"] = static_cast<double>(hulled.colliderData().empty() ? 0 : hulled.colliderData()[0].permaVerts.size());
  state.counters["ratio"] = ratio;
  // Rebuilding the hull (Bullet's hull and its faces for contact patches) is most of it. The
  // budget: an impact, which comes once per pair of cars that meet, within 5 % of a 20 ms step.
  ReportRatio("dent: one impact on a derby car with its hull / 1 ms (5 % of a fixed step)", with / 1e-3, 1.0);
  ReportFigure("dent: one impact on a derby car with its hull / the same without", ratio, "x");
}
BENCHMARK(BM_CarImpactWithHull)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dw
