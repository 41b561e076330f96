// The reflection capture: one full refresh (six faces through the whole pipeline) against one
// render of the same scene by its main camera, in the paint showroom, GPU work inside the
// timed region in both. The parts of a refresh are timed on their own too: the six scene
// captures, the twelve encoding passes and the twenty-four blur passes; the auxiliary renders
// are what is left. Needs an X display (run under xvfb-run), else "not measured".
#include <benchmark/benchmark.h>

#include "BenchGl.h"
#include "Ratios.h"
#include "platform/core/Application.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/scenes/SceneManager.h"
#include "vehicle/CubemapController.h"

namespace dw::bench {
namespace {

struct Showroom {
  World w;
  CubemapController* probe = nullptr;
  Camera* main = nullptr;
  Showroom() {
    auto& app = w.service<Application>();
    app.screenWidth = 960, app.screenHeight = 640;
    w.service<SceneManager>().LoadSceneNow("paintShowroom");
    w.Frame(0.02f);
    probe = w.Find("reflection")->GetComponent<CubemapController>();
    probe->stopUpdate = true;  // only the benchmark renders faces
    main = Camera::main(w);
  }
};

void BM_ShowroomSceneRender(benchmark::State& state) {
  if (!NeedDisplay(state)) return;
  Showroom s;
  for (auto _ : state) {
    s.main->Render();
    glFinish();
  }
}

void BM_ReflectionFullRefresh(benchmark::State& state) {
  if (!NeedDisplay(state)) return;
  Showroom s;
  for (auto _ : state) {
    for (int f = 0; f < 6; ++f) s.probe->RenderFace(f);
    glFinish();
  }
}

void BM_ReflectionCaptures(benchmark::State& state) {
  if (!NeedDisplay(state)) return;
  Showroom s;
  Camera* cap = s.probe->cubemapCamera.get();
  for (auto _ : state) {
    for (int f = 0; f < 6; ++f) {
      cap->transform().SetRotation(Quat::Euler(CubemapController::FaceRotation(f)));
      cap->Render();
    }
    glFinish();
  }
}

void BM_ReflectionEncodePasses(benchmark::State& state) {
  if (!NeedDisplay(state)) return;
  Showroom s;
  CubemapController& p = *s.probe;
  for (auto _ : state) {
    for (int f = 0; f < 6; ++f) {
      Graphics::Blit(p.rtHdr.get(), p.rtEncode.get(), p.encodeMat.get(), p.encodeMatPass);
      Graphics::Blit(p.rtBlurHdr.get(), p.rtBlurEncode.get(), p.encodeMat.get(), p.encodeMatPass);
    }
    glFinish();
  }
}

void BM_ReflectionBlurPasses(benchmark::State& state) {
  if (!NeedDisplay(state)) return;
  Showroom s;
  CubemapController& p = *s.probe;
  // The same passes as a refresh: across into a second target, down back.
  auto scratch = std::make_shared<RenderTexture>(256, 256, 0, RenderTextureFormat::ARGBHalf);
  for (auto _ : state) {
    for (int f = 0; f < 6; ++f)
      for (int k = 0; k < 2; ++k) {
        Graphics::Blit(p.rtBlurHdr.get(), scratch.get(), p.blurMat.get(), 0);
        Graphics::Blit(scratch.get(), p.rtBlurHdr.get(), p.blurMat.get(), 1);
      }
    glFinish();
  }
}

BENCHMARK(BM_ShowroomSceneRender)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReflectionFullRefresh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReflectionCaptures)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReflectionEncodePasses)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReflectionBlurPasses)->Unit(benchmark::kMicrosecond);

const bool kRatios =
    AddRatio("reflection: full refresh (6 faces) / one showroom render", "BM_ReflectionFullRefresh", "BM_ShowroomSceneRender", 8.0) &&
    AddRatio("reflection: the 6 scene captures / one showroom render", "BM_ReflectionCaptures", "BM_ShowroomSceneRender", 8.0) &&
    AddRatio("reflection: the 12 encoding passes / one showroom render", "BM_ReflectionEncodePasses", "BM_ShowroomSceneRender", 8.0) &&
    AddRatio("reflection: the 24 blur passes / one showroom render", "BM_ReflectionBlurPasses", "BM_ShowroomSceneRender", 8.0);

}  // namespace
}  // namespace dw::bench
