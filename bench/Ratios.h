#pragma once
// Benchmarks here are measured side by side in one run and reported as ratios: a ratio says
// more than a time that moves with the machine. A benchmark file registers the ratios it
// wants with DW_RATIO-free calls at static-initialisation time:
//
//   static const bool r = dw::bench::AddRatio("loop overhead", "BM_WorldFrame", "BM_PlainVirtualLoop", 2.0);
//
// BenchMain prints every ratio whose two benchmarks ran, with the goal beside it.
#include <string>

namespace dw::bench {

// numerator / denominator of real time per iteration; `goal` is the ratio not to exceed
// (higherIsBetter flips the comparison, for throughputs).
bool AddRatio(std::string label, std::string numerator, std::string denominator, double goal,
              bool higherIsBetter = false);
// A figure a benchmark computes itself (draw calls per car, simulated seconds per second).
void ReportFigure(const std::string& label, double value, const std::string& unit);

}  // namespace dw::bench
