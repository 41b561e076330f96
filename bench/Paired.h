#pragma once
// Two fleets stepped in turn (InTurn.h), ours then Bullet's. The ratio only counts when both fleets drive alike (mean speeds within kSpeedMatch).
#include <benchmark/benchmark.h>

#include <string>

#include "BenchArena.h"
#include "InTurn.h"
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
  double oursSpeed = 0, theirsSpeed = 0;
  const InTurnTimes t = StepInTurn(state, ours, theirs, [&] {
    oursSpeed += ours.MeanSpeed();
    theirsSpeed += theirs.MeanSpeed();
  });
  oursSpeed /= static_cast<double>(t.steps);
  theirsSpeed /= static_cast<double>(t.steps);
  const double usOurs = t.FirstUs(), usTheirs = t.SecondUs();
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
