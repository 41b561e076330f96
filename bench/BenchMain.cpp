// Runs every benchmark, then prints the ratios against their goals and the figures the README
// quotes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

#include "DerbyOutcome.h"
#include "FrozenDerby.h"
#include "Ratios.h"

namespace dw::bench {

namespace {
// Holds names rather than numbers, because registration happens before any benchmark has run. num
// and den must equal the full names the library reports, or the lookup in main finds nothing.
struct TimedRatio {
  std::string label, num, den;
  double goal;
  bool higherIsBetter;
};
// A ratio a benchmark worked out for itself while running. An empty value prints as not measured,
// with why as the reason.
struct Measured {
  std::string label;
  std::optional<double> value;
  double goal;
  bool higherIsBetter;
  std::string why;  // when there is no value
};
// A static inside a function, since AddRatio is called from initialisers in other files, whose
// order relative to this one is not fixed; the list is built on first use.
std::vector<TimedRatio>& TimedRatios() {
  static std::vector<TimedRatio> r;
  return r;
}
std::vector<Measured>& MeasuredRatios() {
  static std::vector<Measured> r;
  return r;
}
std::vector<std::pair<std::string, std::string>>& Figures() {
  static std::vector<std::pair<std::string, std::string>> f;
  return f;
}

// The library may call a benchmark function several times while it settles on an iteration count,
// and each call reports again. Replacing by label keeps the last result, in the place the first
// one took.
void Put(Measured m) {
  for (auto& r : MeasuredRatios())
    if (r.label == m.label) {
      r = std::move(m);
      return;
    }
  MeasuredRatios().push_back(std::move(m));
}

// Keeps the real time per iteration of each benchmark by its full name.
class CapturingReporter : public benchmark::ConsoleReporter {
 public:
  // A later iteration run under the same name overwrites the earlier one.
  std::map<std::string, double> times;        // ns per iteration
  std::map<std::string, std::string> errors;  // why a benchmark stopped
  void ReportRuns(const std::vector<Run>& runs) override {
    // Errors are sorted out first, so a stopped benchmark leaves no time behind. Aggregate rows
    // such as means are passed over. Adjusted time comes in the run's own unit, so 2.5 us becomes
    // 2.5 * 1e9 / 1e6 = 2500 ns, and benchmarks with different units can be divided.
    for (const Run& r : runs)
      if (r.error_occurred)
        errors[r.benchmark_name()] = r.error_message;
      else if (r.run_type == Run::RT_Iteration)
        times[r.benchmark_name()] = r.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                                    benchmark::GetTimeUnitMultiplier(r.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }
};

void PrintRatio(const Measured& r) {
  const char* dir = r.higherIsBetter ? ">=" : "<=";
  if (!r.value) {
    std::printf("%-66s %12s   %s %.2f  not measured (%s)\n", r.label.c_str(), "-", dir, r.goal, r.why.c_str());
    return;
  }
  // Landing exactly on the goal counts as met in both directions.
  const bool met = r.higherIsBetter ? *r.value >= r.goal : *r.value <= r.goal;
  std::printf("%-66s %12.3f   %s %.2f  %s\n", r.label.c_str(), *r.value, dir, r.goal, met ? "met" : "MISSED");
}
}  // namespace

// Returns true only so that a call can initialise a constant at namespace scope, which registers
// the ratio before main starts.
bool AddRatio(std::string label, std::string numerator, std::string denominator, double goal, bool higherIsBetter) {
  TimedRatios().push_back({std::move(label), std::move(numerator), std::move(denominator), goal, higherIsBetter});
  return true;
}

void ReportRatio(const std::string& label, double value, double goal, bool higherIsBetter) {
  Put({label, value, goal, higherIsBetter, ""});
}

void ReportNotMeasured(const std::string& label, double goal, bool higherIsBetter, const std::string& why) {
  Put({label, std::nullopt, goal, higherIsBetter, why});
}

void ReportFigure(const std::string& label, double value, const std::string& unit) {
  char buf[64];
  // snprintf cuts a long unit to fit the buffer instead of overrunning it.
  std::snprintf(buf, sizeof buf, "%12.3f %s", value, unit.c_str());
  for (auto& f : Figures())
    if (f.first == label) {
      f.second = buf;
      return;
    }
  Figures().emplace_back(label, buf);
}

}  // namespace dw::bench

int main(int argc, char** argv) {
  using namespace dw::bench;
  // The memory benchmark's child: one whole headless derby in a process of its own (also a
  // handy target for a profiler: --derby-alone [cars [seconds [runs]]]).
  if (argc >= 2 && std::string(argv[1]) == "--derby-alone")
    return RunDerbyAlone(argc > 2 ? std::atoi(argv[2]) : 5, argc > 3 ? static_cast<float>(std::atof(argv[3])) : 600.0f,
                         argc > 4 ? std::atoi(argv[4]) : 1);
  // One derby's outcome for tools/derby_winrate.py: --derby-outcome scene seed player [seconds].
  if (argc >= 5 && std::string(argv[1]) == "--derby-outcome")
    return RunDerbyOutcome(argv[2], std::strtoul(argv[3], nullptr, 10), argv[4],
                           argc > 5 ? static_cast<float>(std::atof(argv[5])) : 600.0f);
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows from argv, so whatever is left is a mistake and ends
  // the run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CapturingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n%-66s %12s   %s\n", "ratio", "measured", "goal");
  for (auto& r : TimedRatios()) {
    auto n = reporter.times.find(r.num), d = reporter.times.find(r.den);
    // Both times are needed, and a zero denominator counts as not measured. A filter that leaves
    // out one side ends up here too.
    const bool have = n != reporter.times.end() && d != reporter.times.end() && d->second > 0;
    std::string why = "its benchmarks did not run";
    // The denominator is looked at last, so its error is the one shown if both sides failed.
    for (const std::string* name : {&r.num, &r.den})
      if (auto e = reporter.errors.find(*name); e != reporter.errors.end()) why = e->second;
    PrintRatio({r.label, have ? std::optional<double>(n->second / d->second) : std::nullopt, r.goal, r.higherIsBetter,
                why});
  }
  // These appear only if their benchmark ran and reported; unlike the timed ratios, filtered ones
  // leave no row.
  for (auto& r : MeasuredRatios()) PrintRatio(r);
  if (!Figures().empty()) {
    std::printf("\n%-66s %12s\n", "figure", "value");
    for (auto& f : Figures()) std::printf("%-66s %s\n", f.first.c_str(), f.second.c_str());
  }
  return 0;
}
