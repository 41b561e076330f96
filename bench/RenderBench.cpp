// Renderer costs: building and submitting one frame of the sandbox with 1, 10 and 100
// generated cars (CPU time on the submitting thread; the GPU's own work is waited for outside
// the timed region), and re-sending a changed 20,000-vertex mesh against one plain copy of
// its vertex data. Needs an X display for a GL context (run under xvfb-run); without one
// these benchmarks stop at once and their ratios say "not measured".
#include <GL/glew.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "BenchGl.h"
#include "Ratios.h"
#include "VertexCopy.h"
#include "platform/core/Application.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/CarBodyGenerator.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/Renderer.h"
#include "platform/input/Input.h"
#include "platform/scenes/SceneManager.h"

namespace dw::bench {
namespace {

std::shared_ptr<Material> Lit(Color c) {
  auto m = std::make_shared<Material>("standard");
  m->SetColor(c);
  return m;
}

// The sandbox's parts, built in code: a camera, the sun, a floor and n cars on a grid in view.
void BuildScene(World& w, int cars) {
  auto& app = w.service<Application>();
  app.screenWidth = 960, app.screenHeight = 640;
  GameObject& cam = w.CreateObject("Camera");
  cam.transform().SetPosition({0, 40, -60});
  cam.transform().SetEulerAngles({30, 0, 0});
  cam.AddComponent<Camera>().farClipPlane = 400;
  w.CreateObject("Sun").AddComponent<Light>().transform().SetEulerAngles({50, -30, 0});
  GameObject& floor = w.CreateObject("floor");
  floor.transform().SetLocalScale({8, 1, 8});
  floor.AddComponent<MeshFilter>().SetSharedMesh(Primitives::Create(PrimitiveType::Plane, 12));
  floor.AddComponent<MeshRenderer>().materials = {Lit(Color(0.4f, 0.4f, 0.42f))};
  auto paint = Lit(Color(0.8f, 0.1f, 0.05f)), glass = Lit(Color(0.05f, 0.05f, 0.08f)), tyre = Lit(Color(0.05f, 0.05f, 0.05f));
  for (int i = 0; i < cars; ++i) {
    // Built inert, filled, then spawned, as the scene loader does: the body builds its parts
    // when it wakes and needs its materials by then.
    GameObject& car = w.CreateObject("car", nullptr, true);
    car.transform().SetPosition({(i % 10 - 4.5f) * 5.0f, 0, (i / 10) * 6.0f - 10});
    auto& body = car.AddComponent<GeneratedCarBody>();
    body.paint = paint, body.cabin = glass, body.wheels = tyre;
    w.Spawn(car);
  }
  w.Frame(0.02f);
}

constexpr const char* kDrawsPerCar = "render: draw calls per car, 100 cars / 1 car";

void BM_RenderFrame(benchmark::State& state) {
  static double perCarAtOne = 0;
  const int cars = static_cast<int>(state.range(0));
  if (!NeedDisplay(state)) {
    ReportNotMeasured(kDrawsPerCar, 1.0, false, "no display (run under xvfb-run)");
    return;
  }
  World w;
  BuildScene(w, cars);
  auto& r = w.service<Renderer>();
  // Timed by hand around Render alone: the software rasteriser's threads finish the frame
  // during glFinish, which is the GPU's work, not the submitting thread's.
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    r.Render();
    auto t1 = std::chrono::steady_clock::now();
    if (GraphicsDevice::available()) glFinish();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  // The floor is one draw; the rest belong to the cars (all in view).
  const double perCar = (static_cast<double>(r.lastFrame().drawCalls) - 1.0) / cars;
  state.counters["drawCalls"] = static_cast<double>(r.lastFrame().drawCalls);
  ReportFigure("draw calls per car, " + std::to_string(cars) + " cars", perCar, "draws");
  if (cars == 1) perCarAtOne = perCar;
  if (cars == 100 && perCarAtOne > 0) ReportRatio(kDrawsPerCar, perCar / perCarAtOne, 1.0);
}

// The same frame with the GPU's work inside the timed region: the baseline of a whole frame
// drawn, for frames whose cost is fill (pixels) rather than submission.
void BM_RenderFrameFinished(benchmark::State& state) {
  Gl();
  World w;
  BuildScene(w, static_cast<int>(state.range(0)));
  auto& r = w.service<Renderer>();
  for (auto _ : state) {
    r.Render();
    if (GraphicsDevice::available()) glFinish();
  }
}

// derbytrack1 as the player sees it, GPU work included: the player's car standing (arg 0) or
// driving at full throttle for a second before and during the timed frames (arg 1). A moving
// car once made each frame take seconds under software GL (anisotropic sampling of the
// arena's grazing-angle floor); the ratio against the sandbox frame keeps it from coming back.
void BM_DerbyFrame(benchmark::State& state) {
  Gl();
  World w;
  auto& app = w.service<Application>();
  app.screenWidth = 960, app.screenHeight = 640;
  w.random().Seed(7);
  w.service<SceneManager>().LoadSceneNow("derbytrack1");
  if (state.range(0)) w.service<Input>().FeedAxis("Vertical", 1);
  for (int i = 0; i < 50; ++i) w.Frame(0.02f);
  auto& r = w.service<Renderer>();
  for (auto _ : state) {
    w.Frame(0.02f);  // moves the car and draws the frame; the GUI pass is left in too
    if (GraphicsDevice::available()) glFinish();
  }
  state.counters["drawCalls"] = static_cast<double>(r.lastFrame().drawCalls);
}

// A 20,301-vertex grid with positions, normals and uv, as a dented body would have.
std::shared_ptr<Mesh> BigMesh() {
  auto m = std::make_shared<Mesh>();
  std::vector<Vec3> p;
  std::vector<Vec2> uv;
  std::vector<uint32_t> t;
  Primitives::AddGrid(p, uv, t, {0, 0, 0}, {10, 0, 0}, {0, 0, 20}, 100, 200, Vec3::Up());
  m->SetVertices(std::move(p));
  m->SetUV(std::move(uv));
  m->SetTriangles(std::move(t));
  m->RecalculateNormals();
  return m;
}

// One copy of the mesh's whole vertex data (every stream), the floor of any re-upload.
void BM_VertexBufferCopy(benchmark::State& state) { bench::CopyVertexBuffer(state, *BigMesh()); }
BENCHMARK(BM_VertexBufferCopy)->Unit(benchmark::kMicrosecond);

// A change to the mesh re-sent: every stream (MarkDirty), or only what a dent changes.
void Reupload(benchmark::State& state, bool everything) {
  if (!NeedDisplay(state)) return;
  auto m = BigMesh();
  m->Upload();
  float bump = 0;
  for (auto _ : state) {
    m->editVertices()[100].y = (bump += 1e-3f);
    if (everything) {
      m->MarkDirty();
    } else {
      m->MarkVerticesDirty();
      m->MarkNormalsDirty();
    }
    auto t0 = std::chrono::steady_clock::now();
    m->Upload();
    auto t1 = std::chrono::steady_clock::now();
    if (GraphicsDevice::available()) glFinish();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
}
void BM_MeshReuploadAll(benchmark::State& state) { Reupload(state, true); }
void BM_MeshReuploadDent(benchmark::State& state) { Reupload(state, false); }
BENCHMARK(BM_MeshReuploadAll)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshReuploadDent)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The frames run last: the software rasteriser's worker threads stay busy for a while after
// them and would slow the small buffer copies measured above.
BENCHMARK(BM_RenderFrame)->Arg(1)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderFrameFinished)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DerbyFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

const bool kRatios = AddRatio("render: 100-car frame / 10-car frame", "BM_RenderFrame/100/manual_time", "BM_RenderFrame/10/manual_time", 10.0) &&
                     AddRatio("render: re-upload of a 20k-vertex mesh / one vertex copy", "BM_MeshReuploadAll/manual_time",
                              "BM_VertexBufferCopy", 4.0) &&
                     AddRatio("render: derbytrack1 frame, car driving / 10-car sandbox frame (GPU work in both)",
                              "BM_DerbyFrame/1", "BM_RenderFrameFinished/10", 4.0) &&
                     AddRatio("render: derbytrack1 frame, car driving / car standing", "BM_DerbyFrame/1", "BM_DerbyFrame/0", 1.5) &&
                     AddRatio("render: dent re-upload (positions, normals) / one vertex copy", "BM_MeshReuploadDent/manual_time",
                              "BM_VertexBufferCopy", 4.0);

}  // namespace
}  // namespace dw::bench
