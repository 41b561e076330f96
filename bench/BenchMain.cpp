// Runs every benchmark, then prints the ratios and figures the README quotes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "Ratios.h"

namespace dw::bench {

namespace {
struct Ratio {
  std::string label, num, den;
  double goal;
  bool higherIsBetter;
};
std::vector<Ratio>& Ratios() {
  static std::vector<Ratio> r;
  return r;
}
std::vector<std::string>& Figures() {
  static std::vector<std::string> f;
  return f;
}

// Keeps the real time per iteration of each benchmark by its full name.
class CapturingReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;  // ns per iteration
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        times[r.benchmark_name()] = r.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                                    benchmark::GetTimeUnitMultiplier(r.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }
};
}  // namespace

bool AddRatio(std::string label, std::string numerator, std::string denominator, double goal, bool higherIsBetter) {
  Ratios().push_back({std::move(label), std::move(numerator), std::move(denominator), goal, higherIsBetter});
  return true;
}

void ReportFigure(const std::string& label, double value, const std::string& unit) {
  static std::mutex m;
  std::lock_guard<std::mutex> lock(m);
  char buf[256];
  std::snprintf(buf, sizeof buf, "%-58s %12.3f %s", label.c_str(), value, unit.c_str());
  for (auto& f : Figures())
    if (f.compare(0, 58, buf, 58) == 0) {
      f = buf;
      return;
    }
  Figures().push_back(buf);
}

}  // namespace dw::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  dw::bench::CapturingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n%-58s %12s   %s\n", "ratio", "measured", "goal");
  for (auto& r : dw::bench::Ratios()) {
    auto n = reporter.times.find(r.num), d = reporter.times.find(r.den);
    if (n == reporter.times.end() || d == reporter.times.end() || d->second <= 0) continue;
    double v = n->second / d->second;
    bool met = r.higherIsBetter ? v >= r.goal : v <= r.goal;
    std::printf("%-58s %12.3f   %s %.2f  %s\n", r.label.c_str(), v, r.higherIsBetter ? ">=" : "<=", r.goal,
                met ? "met" : "MISSED");
  }
  if (!dw::bench::Figures().empty()) {
    std::printf("\n%-58s %12s\n", "figure", "value");
    for (auto& f : dw::bench::Figures()) std::printf("%s\n", f.c_str());
  }
  return 0;
}
