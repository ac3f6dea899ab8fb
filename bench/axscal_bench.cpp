// AXSCAL calls per second over data extremes of the kinds a plot meets:
// the demonstration's axes, symmetric and one-sided spans, a vanishing span.
#include <benchmark/benchmark.h>

#include <array>

#include "vorne/vorne.h"

namespace {

using common::f32;

struct Extremes {
  f32 low;
  f32 high;
};

// Eight rows, and the rate below takes its call count from this table's size, so rows can be added
// or removed without touching the counter.
constexpr std::array<Extremes, 8> kRows = {{{0.0f, 6.22099f},
                                            {-0.99988f, 0.99988f},
                                            {-2.99964f, 2.99964f},
                                            {-6.99915f, 6.99915f},
                                            {-0.29996f, 0.29996f},
                                            {0.4f, 3.7f},
                                            {-100.0f, 0.05f},
                                            {5.0f, 5.0f}}};

void BM_AXSCAL(benchmark::State& state) {
  for (auto _ : state) {
    for (const Extremes& row : kRows) {
      // Working copies, so whatever the call does with its arguments, the next pass starts again
      // from the table's values.
      f32 low = row.low;
      f32 high = row.high;
      f32 tick = 0;
      f32 axis_low = 0;
      f32 axis_high = 0;
      vorne::AXSCAL(low, high, tick, axis_low, axis_high);
      // The results are used nowhere else; without these three sinks the compiler could drop the
      // work being timed.
      benchmark::DoNotOptimize(tick);
      benchmark::DoNotOptimize(axis_low);
      benchmark::DoNotOptimize(axis_high);
    }
  }
  // One iteration makes eight calls. The flag multiplies by iterations and divides by elapsed
  // time: 1000 iterations in 1 ms give 8 million calls/s.
  state.counters["calls/s"] = benchmark::Counter(static_cast<double>(kRows.size()),
                                                 benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AXSCAL);

}  // namespace

BENCHMARK_MAIN();
