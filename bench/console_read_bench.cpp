// The console's reads of numbers: values per second for the list-directed
// read (blanks, commas, a repeat count, exponents) and for the formatted
// read of 13-character real fields with 6 implied decimals.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "console/console.h"
#include "demo/profiles.h"

namespace {

using common::f32;

void BM_ListRead(benchmark::State& state) {
  bench::BenchHost host({"1.5 -2.25,3e2 4.0E-1 2*7.125 .5 100\n"});
  console::Console console(demo::kWabrin.console, host);
  std::array<f32, 8> values{};
  std::array<f32*, 8> vars{};
  for (std::size_t i = 0; i < vars.size(); ++i) vars[i] = &values[i];
  for (auto _ : state) {
    console.read_list(vars, common::here("bench"));
    benchmark::DoNotOptimize(values.data());
  }
  state.counters["values/s"] = benchmark::Counter(static_cast<double>(vars.size()),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ListRead);

void BM_FormattedRead(benchmark::State& state) {
  // Five fields of 13 columns: with a point, without one (6 implied
  // decimals), with an exponent, blank, and ended early by a comma.
  bench::BenchHost host({"      -1.5000      1234567     2.5E+01             0.,\n"});
  console::Console console(demo::kWabrin.console, host);
  std::array<f32, 5> values{};
  std::vector<console::Target> vars;
  for (f32& v : values) vars.emplace_back(&v);
  const std::array<console::FormatItem, 1> format = {
      console::RealField{.repeat = 5, .width = 13, .decimals = 6}};
  for (auto _ : state) {
    console.read_formatted(format, vars, common::here("bench"));
    benchmark::DoNotOptimize(values.data());
  }
  state.counters["values/s"] = benchmark::Counter(static_cast<double>(values.size()),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FormattedRead);

}  // namespace

BENCHMARK_MAIN();
