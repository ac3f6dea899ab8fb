// The readers of xyplot: values per second from text already in memory, so
// the figure is the parsing alone, without the disk. The readers run on
// several threads, so the rates are of wall time. The converters are timed
// one number at a time on one thread, on the same texts: the standard
// library's from_chars, fast_float, and the readers' own scanner (a quick
// path for the usual decimal forms in front of fast_float).

#include <benchmark/benchmark.h>
#include <fast_float/fast_float.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "bench/curves.h"
#include "bench/per_point.h"
#include "tools/xyplot/numbers.h"
#include "tools/xyplot/pairs.h"
#include "tools/xyplot/table.h"

namespace {

std::string as_text(const bench::Points& p, char separator) {
  std::string text;
  char buffer[64];
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, p.x[i]).ptr);
    text += separator;
    text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, p.y[i]).ptr);
    text += '\n';
  }
  return text;
}

constexpr std::size_t kPoints = 1000000;

const std::string& text_of(bench::Curve curve) {
  static const std::string dense = as_text(bench::make_curve(bench::Curve::dense, kPoints), ' ');
  static const std::string thin = as_text(bench::make_curve(bench::Curve::thin, kPoints), ' ');
  return curve == bench::Curve::dense ? dense : thin;
}

xyplot::ReadChunk from_memory(const std::string& text, std::size_t& at) {
  return [&text, &at](std::span<char> buffer, std::string&) {
    const std::size_t n = std::min(buffer.size(), text.size() - at);
    std::copy_n(text.data() + at, n, buffer.data());
    at += n;
    return static_cast<std::ptrdiff_t>(n);
  };
}

template <typename Read>
void time_reader(benchmark::State& state, const std::string& text, const Read& read_all) {
  const auto points = static_cast<double>(std::count(text.begin(), text.end(), '\n'));
  bench::PerPoint per_point(state, points);
  for (auto _ : state) {
    std::size_t at = 0;
    const xyplot::ReadChunk read = from_memory(text, at);
    per_point.time("ns/point", [&] { read_all(read); });
  }
  // Two values a point, from the mean wall time per point (the rate
  // counters of the library divide by the main thread's CPU time).
  const double mean_ns = state.counters["ns/point"].value / static_cast<double>(state.iterations());
  per_point.finish();
  state.counters["values/s"] = 2e9 / mean_ns;
  state.counters["bytes/point"] = static_cast<double>(text.size()) / points;
}

void BM_ReadPairs(benchmark::State& state, bench::Curve curve) {
  time_reader(state, text_of(curve), [&](const xyplot::ReadChunk& read) {
    const xyplot::Loaded loaded = xyplot::read_pairs("bench", read);
    benchmark::DoNotOptimize(loaded.x.data());
    if (!loaded.ok()) state.SkipWithError(loaded.error.c_str());
  });
}

void BM_ReadTable(benchmark::State& state, bench::Curve curve, bool relative) {
  time_reader(state, text_of(curve), [&](const xyplot::ReadChunk& read) {
    const xyplot::Table table = xyplot::read_table("bench", read, {.relative = relative});
    benchmark::DoNotOptimize(table.columns.data());
    if (!table.ok()) state.SkipWithError(table.error.c_str());
  });
}

// Where every number of the text begins. The converters are given the
// rest of the text, as the readers give them the rest of a slice.
std::vector<const char*> numbers_of(const std::string& text) {
  std::vector<const char*> numbers;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    const char* q = p;
    while (*q != ' ' && *q != '\n') ++q;
    numbers.push_back(p);
    p = q + 1;
  }
  return numbers;
}

enum class Converter { from_chars, fast_float, scanner };

void BM_Convert(benchmark::State& state, bench::Curve curve, Converter converter) {
  const std::string& text = text_of(curve);
  const char* const end = text.data() + text.size();
  const std::vector<const char*> numbers = numbers_of(text);
  bench::PerPoint per_number(state, static_cast<double>(numbers.size()));
  for (auto _ : state) {
    per_number.time("ns/number", [&] {
      for (const char* const begin : numbers) {
        float value = 0;
        if (converter == Converter::from_chars) {
          std::from_chars(begin, end, value);
        } else if (converter == Converter::fast_float) {
          fast_float::from_chars(begin, end, value);
        } else {
          value = xyplot::detail::scan_number<float>(begin, end).value;
        }
        benchmark::DoNotOptimize(value);
      }
    });
  }
  per_number.finish();
}

BENCHMARK_CAPTURE(BM_ReadPairs, dense, bench::Curve::dense)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadPairs, thin, bench::Curve::thin)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadTable, dense, bench::Curve::dense, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadTable, thin, bench::Curve::thin, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadTable, dense_relative, bench::Curve::dense, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, dense_from_chars, bench::Curve::dense, Converter::from_chars)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, dense_fast_float, bench::Curve::dense, Converter::fast_float)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, dense_scanner, bench::Curve::dense, Converter::scanner)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, thin_from_chars, bench::Curve::thin, Converter::from_chars)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, thin_fast_float, bench::Curve::thin, Converter::fast_float)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, thin_scanner, bench::Curve::thin, Converter::scanner)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
