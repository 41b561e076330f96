#pragma once
// Benchmarks here are measured side by side in one run and reported as ratios against their
// goals: a ratio says more than a time that moves with the machine. A benchmark file registers
// the ratios of two benchmarks' times at static-initialisation time:
//
//   static const bool r = dw::bench::AddRatio("loop overhead", "BM_WorldFrame", "BM_PlainVirtualLoop", 2.0);
//
// or reports a ratio it measured itself (two sides stepped in turn, simulated per wall second).
// BenchMain prints every ratio with its goal and "met" or "MISSED"; one that could not be
// measured (no display, a benchmark filtered out or failed) prints "not measured".
#include <string>

namespace dw::bench {

// numerator / denominator of real time per iteration; `goal` is the ratio not to exceed
// (higherIsBetter flips the comparison, for throughputs).
bool AddRatio(std::string label, std::string numerator, std::string denominator, double goal,
              bool higherIsBetter = false);
// A ratio the benchmark computed; a later report under the same label replaces an earlier one.
void ReportRatio(const std::string& label, double value, double goal, bool higherIsBetter = false);
// The ratio's place in the table, saying why there is no figure.
void ReportNotMeasured(const std::string& label, double goal, bool higherIsBetter, const std::string& why);
// A figure without a goal of its own (times per step, speeds), printed after the ratios.
void ReportFigure(const std::string& label, double value, const std::string& unit);

}  // namespace dw::bench
