// The pair reader of xyplot: values per second from text already in memory,
// so the figure is the parsing alone, without the disk. The reader runs on
// several threads, so the rates are of wall time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <string>

#include "bench/curves.h"
#include "bench/per_point.h"
#include "tools/xyplot/pairs.h"

namespace {

std::string as_text(const bench::Points& p) {
  std::string text;
  char buffer[64];
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, p.x[i]).ptr);
    text += ' ';
    text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, p.y[i]).ptr);
    text += '\n';
  }
  return text;
}

void BM_ReadPairs(benchmark::State& state, bench::Curve curve) {
  const std::string text =
      as_text(bench::make_curve(curve, static_cast<std::size_t>(state.range(0))));
  bench::PerPoint per_point(state, static_cast<double>(state.range(0)));
  for (auto _ : state) {
    std::size_t at = 0;
    const xyplot::ReadChunk read = [&](std::span<char> buffer, std::string&) {
      const std::size_t n = std::min(buffer.size(), text.size() - at);
      std::copy_n(text.data() + at, n, buffer.data());
      at += n;
      return static_cast<std::ptrdiff_t>(n);
    };
    per_point.time("ns/point", [&] {
      const xyplot::Loaded loaded = xyplot::read_pairs("bench", read);
      benchmark::DoNotOptimize(loaded.x.data());
      if (!loaded.ok()) state.SkipWithError(loaded.error.c_str());
    });
  }
  // Two values a point, from the mean wall time per point (the rate
  // counters of the library divide by the main thread's CPU time).
  const double mean_ns = state.counters["ns/point"].value / static_cast<double>(state.iterations());
  per_point.finish();
  state.counters["values/s"] = 2e9 / mean_ns;
  state.counters["bytes/point"] =
      static_cast<double>(text.size()) / static_cast<double>(state.range(0));
}

BENCHMARK_CAPTURE(BM_ReadPairs, dense, bench::Curve::dense)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadPairs, thin, bench::Curve::thin)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
