#pragma once
// Nanoseconds per point as a plain number: the benchmarks time each pass
// themselves and report the mean, so the printed figure needs no unit
// conversion by the reader.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace bench {

class PerPoint {
 public:
  PerPoint(benchmark::State& state, double points) : state_(state), points_(points) {}

  template <typename Work>
  void time(const std::string& phase, Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto stop = std::chrono::steady_clock::now();
    state_.counters[phase] +=
        std::chrono::duration<double, std::nano>(stop - start).count() / points_;
  }

  // Turns the sums into means over the iterations; call after the loop.
  void finish() {
    for (auto& [name, counter] : state_.counters) {
      if (name.starts_with("ns/")) counter.flags = benchmark::Counter::kAvgIterations;
    }
  }

 private:
  benchmark::State& state_;
  double points_;
};

}  // namespace bench
