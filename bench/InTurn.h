#pragma once
// Two worlds stepped in turn in one loop, each step timed on its own: a busy machine slows both
// alike, so a ratio or difference of the two holds still where separate runs would not.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace dw::bench {

struct InTurnTimes {
  std::chrono::steady_clock::duration first{}, second{};
  int64_t steps = 0;
  double FirstUs() const { return std::chrono::duration<double, std::micro>(first).count() / static_cast<double>(steps); }
  double SecondUs() const { return std::chrono::duration<double, std::micro>(second).count() / static_cast<double>(steps); }
};

// One Step() of each per benchmark iteration; afterEach() runs untimed after every pair.
template <class First, class Second, class AfterEach>
InTurnTimes StepInTurn(benchmark::State& state, First& first, Second& second, AfterEach afterEach) {
  using Clock = std::chrono::steady_clock;
  InTurnTimes t;
  for (auto _ : state) {
    const auto a = Clock::now();
    first.Step();
    const auto b = Clock::now();
    second.Step();
    const auto c = Clock::now();
    t.first += b - a;
    t.second += c - b;
    ++t.steps;
    afterEach();
  }
  return t;
}

}  // namespace dw::bench
