// The headless derby on the frozen derbytrack1 (FrozenDerby.h), seed 7, one fixed step a frame
// as the headless game runs it, at 5, 10 and 20 cars. Two windows are timed apart: while every
// car is still alive (from the start to the first death, at most 20 s), which is what a derby
// costs while it is a derby, and the whole 600 s run, most of which the dead cars sit out. Also
// the cost of a wreck against a live car, and the peak memory of a whole headless derby in a
// process of its own.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <string>
#include <vector>

#include "FrozenDerby.h"
#include "Ratios.h"
#include "platform/core/World.h"
#include "play/CarControl.h"

extern char** environ;

namespace dw {
namespace {

using bench::ReportFigure;
using bench::ReportNotMeasured;
using bench::ReportRatio;
using Clock = std::chrono::steady_clock;

constexpr float kAllAliveCap = 20;  // s
constexpr float kWholeRun = 600;    // s

bool AllAlive(const std::vector<CarControl*>& cars) {
  return std::all_of(cars.begin(), cars.end(), [](const CarControl* c) { return c && c->isAlife; });
}

// Wall seconds per fixed step while every car lives, by car count: the per-car figure divides
// them.
double& StepWhileAlive(int cars) {
  static double perCount[64] = {};
  return perCount[std::min(cars, 63)];
}

void BM_HeadlessDerby(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    World world;
    world.random().Seed(7);
    std::vector<CarControl*> cars = bench::LoadFrozenDerby(world, count);
    if (static_cast<int>(cars.size()) != count) {
      state.SkipWithError("the arena did not spawn every car");
      return;
    }
    const float dt = world.time().fixedDeltaTime;
    long aliveSteps = 0, steps = 0;
    Clock::duration alive{}, whole{};
    bool allAlive = true;
    while (static_cast<float>(steps) * dt < kWholeRun) {
      auto a = Clock::now();
      world.Frame(dt);
      auto d = Clock::now() - a;
      whole += d;
      ++steps;
      if (allAlive && AllAlive(cars) && static_cast<float>(aliveSteps) * dt < kAllAliveCap) {
        alive += d;
        ++aliveSteps;
      } else {
        allAlive = false;
      }
    }
    state.SetIterationTime(std::chrono::duration<double>(whole).count());
    const double aliveRate = aliveSteps * dt / std::chrono::duration<double>(alive).count();
    const double wholeRate = steps * dt / std::chrono::duration<double>(whole).count();
    StepWhileAlive(count) = std::chrono::duration<double>(alive).count() / static_cast<double>(aliveSteps);
    state.counters["aliveSeconds"] = aliveSteps * dt;
    state.counters["aliveRate"] = aliveRate;
    state.counters["wholeRate"] = wholeRate;
    const std::string n = std::to_string(count) + " cars";
    ReportFigure("derby, " + n + ": all alive for (s)", aliveSteps * dt, "s");
    ReportFigure("derby, " + n + ", whole 600 s: simulated s per wall s", wholeRate, "x");
    const std::string aliveLabel = "derby, " + n + ", all alive: simulated s per wall s";
    if (count == 5)
      ReportRatio(aliveLabel, aliveRate, 800, true);
    else if (count == 20)
      ReportRatio(aliveLabel, aliveRate, 250, true);
    else
      ReportFigure(aliveLabel, aliveRate, "x");
    if (count == 20 && StepWhileAlive(5) > 0)
      ReportRatio("derby: cost per live car per step, 20 cars / 5 cars", (StepWhileAlive(20) / 20) / (StepWhileAlive(5) / 5),
                  1.1);
  }
}
BENCHMARK(BM_HeadlessDerby)->Arg(5)->Arg(10)->Arg(20)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// What a wreck costs a step against a live car: five cars, alive; then the player's car alone
// (no bots); then the player's car and four bots wrecked at once (their hit points below zero
// after a second's drive), timed once the wrecks have rolled to rest (30 s). Each is timed
// over the same stretch of steps; the player's car stands, as a headless player gives no input.
double StepCost(int cars, bool wreckBots) {
  World world;
  world.random().Seed(7);
  std::vector<CarControl*> all = bench::LoadFrozenDerby(world, cars);
  const float dt = world.time().fixedDeltaTime;
  world.Simulate(1.0f);
  if (wreckBots)
    for (size_t i = 1; i < all.size(); ++i) all[i]->hitPoints = -10;
  world.Simulate(30.0f);  // wrecks roll to a standstill
  constexpr int kSteps = 250;
  auto a = Clock::now();
  for (int i = 0; i < kSteps; ++i) world.Frame(dt);
  return std::chrono::duration<double>(Clock::now() - a).count() / kSteps;
}

void BM_WreckCost(benchmark::State& state) {
  double lone = 0, live = 0, wrecked = 0;
  for (auto _ : state) {
    // In turn, three times, keeping the least of each: a busy machine only ever adds time.
    for (int round = 0; round < 3; ++round) {
      double l = StepCost(1, false), a = StepCost(5, false), w = StepCost(5, true);
      lone = round ? std::min(lone, l) : l;
      live = round ? std::min(live, a) : a;
      wrecked = round ? std::min(wrecked, w) : w;
    }
  }
  const double perLive = (live - lone) / 4, perWreck = (wrecked - lone) / 4;
  ReportFigure("derby: a live bot per step", perLive * 1e6, "us");
  ReportFigure("derby: a wrecked bot per step", perWreck * 1e6, "us");
  if (perLive <= 0)
    ReportNotMeasured("derby: a wrecked car per step / a live car", 0.1, false, "live cars cost nothing measurable");
  else
    ReportRatio("derby: a wrecked car per step / a live car", std::max(perWreck, 0.0) / perLive, 0.1);
}
BENCHMARK(BM_WreckCost)->Iterations(1)->Unit(benchmark::kMillisecond);

// The peak resident memory of a whole 600 s five-car headless derby, run by this program in a
// child process of its own so that nothing else measured here counts (the child reads its own
// high-water mark and says it on its standard output).
void BM_DerbyPeakMemory(benchmark::State& state) {
  for (auto _ : state) {
    char self[4096];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) {
      ReportNotMeasured("derby: headless peak memory, 5 cars, 600 s (MB)", 27, false, "no path to this program");
      state.SkipWithError("no path to this program");
      return;
    }
    self[len] = 0;
    char mode[] = "--derby-alone";
    char* argv[] = {self, mode, nullptr};
    int out[2];
    pid_t pid = -1;
    int status = 0;
    std::string said;
    if (pipe(out) == 0) {
      posix_spawn_file_actions_t io;
      posix_spawn_file_actions_init(&io);
      posix_spawn_file_actions_adddup2(&io, out[1], STDOUT_FILENO);
      posix_spawn_file_actions_addclose(&io, out[0]);
      if (posix_spawn(&pid, self, &io, nullptr, argv, environ) != 0) pid = -1;
      posix_spawn_file_actions_destroy(&io);
      close(out[1]);
      char buf[4096];
      for (ssize_t got; (got = read(out[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(got));
      close(out[0]);
    }
    const size_t at = said.rfind("peak-kB ");
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        at == std::string::npos) {
      ReportNotMeasured("derby: headless peak memory, 5 cars, 600 s (MB)", 27, false, "the child run failed");
      state.SkipWithError("the child derby failed");
      return;
    }
    const double mb = std::atof(said.c_str() + at + 8) / 1024.0;
    state.counters["peakMB"] = mb;
    ReportRatio("derby: headless peak memory, 5 cars, 600 s (MB)", mb, 27);
  }
}
BENCHMARK(BM_DerbyPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dw
