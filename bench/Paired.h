#pragma once
// Two fleets stepped in turn in one loop, ours then Bullet's, each step timed on its own: a
// busy machine slows both alike, so their ratio holds still where separate runs would not.
// The ratio only counts when both fleets drive alike (mean speeds within kSpeedMatch).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "BenchArena.h"
#include "Ratios.h"

namespace dw::bench {

// Ours and Theirs have Step() (one fixed step of the whole fleet) and MeanSpeed(); `warmup`
// steps settle the cars on their springs and bring them up to speed before timing.
template <class Ours, class Theirs>
void RunPaired(benchmark::State& state, Ours& ours, Theirs& theirs, int warmup, const std::string& label,
               const std::string& speedUnit, double goal) {
  for (int i = 0; i < warmup; ++i) {
    ours.Step();
    theirs.Step();
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration oursTime{}, theirsTime{};
  double oursSpeed = 0, theirsSpeed = 0;
  int64_t steps = 0;
  for (auto _ : state) {
    auto a = Clock::now();
    ours.Step();
    auto b = Clock::now();
    theirs.Step();
    auto c = Clock::now();
    oursTime += b - a;
    theirsTime += c - b;
    oursSpeed += ours.MeanSpeed();
    theirsSpeed += theirs.MeanSpeed();
    ++steps;
  }
  oursSpeed /= static_cast<double>(steps);
  theirsSpeed /= static_cast<double>(steps);
  const double usOurs = std::chrono::duration<double, std::micro>(oursTime).count() / static_cast<double>(steps);
  const double usTheirs = std::chrono::duration<double, std::micro>(theirsTime).count() / static_cast<double>(steps);
  state.counters["ours_us"] = usOurs;
  state.counters["bullet_us"] = usTheirs;
  state.counters["ours_" + speedUnit] = oursSpeed;
  state.counters["bullet_" + speedUnit] = theirsSpeed;
  ReportFigure(label + ": ours, per fixed step", usOurs, "us");
  ReportFigure(label + ": Bullet's, per fixed step", usTheirs, "us");
  ReportFigure(label + ": mean speed, ours / Bullet's", oursSpeed / theirsSpeed, "(within 10 %)");
  if (!SpeedsMatch(oursSpeed, theirsSpeed)) {
    ReportNotMeasured(label, goal, false, "the two fleets drive at different speeds");
    state.SkipWithError("the two fleets do not drive alike");
    return;
  }
  ReportRatio(label, usOurs / usTheirs, goal);
}

}  // namespace dw::bench
