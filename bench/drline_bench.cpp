// DRLINE into the emulated screen's picture: dots per second for the line
// shapes a plot draws (long frame lines, short curve segments) and for
// random lines across the screen.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/counting_bios.h"
#include "platform/present/trace.h"
#include "platform/screen/screen.h"
#include "video/video.h"

namespace {

using video::i32;

struct Segment {
  i32 x1, y1, x2, y2;
};

std::vector<Segment> random_segments(int count, i32 max_length) {
  std::mt19937 rng(1);
  std::uniform_int_distribution<i32> x(0, 639), y(0, 199), d(-max_length, max_length);
  std::vector<Segment> out;
  for (int i = 0; i < count; ++i) {
    const i32 x1 = x(rng), y1 = y(rng);
    out.push_back({x1, y1, x1 + d(rng), y1 + d(rng)});
  }
  return out;
}

enum class Traced : bool { no, yes };

void run(benchmark::State& state, const std::vector<Segment>& segments,
         Traced traced = Traced::no) {
  platform::Screen screen;
  platform::Trace trace(screen);
  if (traced == Traced::yes) {
    std::string error;
    if (!trace.open("/dev/null", error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  video::Video video(traced == Traced::yes ? static_cast<video::Bios&>(trace) : screen);
  video.SETGRF();
  // Count the dots once with the same lines, so the rate is of dots, not calls.
  bench::CountingBios counter;
  video::Video counting(counter);
  for (const Segment& s : segments) counting.DRLINE(s.x1, s.y1, s.x2, s.y2);
  const std::int64_t dots_per_pass = counter.dots;
  for (auto _ : state) {
    for (const Segment& s : segments) video.DRLINE(s.x1, s.y1, s.x2, s.y2);
    benchmark::DoNotOptimize(screen.frame().pixels.data());
  }
  state.counters["dots/s"] = benchmark::Counter(
      static_cast<double>(dots_per_pass) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  state.counters["lines/s"] = benchmark::Counter(
      static_cast<double>(segments.size()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}

void BM_DrlineLong(benchmark::State& state) {
  // The frame of a graph and full-screen diagonals.
  const std::vector<Segment> segments = {{64, 16, 607, 16},   {607, 16, 607, 167},
                                         {607, 167, 64, 167}, {64, 167, 64, 16},
                                         {0, 0, 639, 199},    {639, 0, 0, 199}};
  run(state, segments);
}

void BM_DrlineCurveSegments(benchmark::State& state) {
  // A curve of many points: segments a few pixels long.
  run(state, random_segments(4096, 6));
}

void BM_DrlineRandom(benchmark::State& state) { run(state, random_segments(4096, 700)); }

void BM_DrlineRandomTraced(benchmark::State& state) {
  // The same with WABRIN_TRACE on, into /dev/null: the cost of formatting the lines.
  run(state, random_segments(4096, 700), Traced::yes);
}

BENCHMARK(BM_DrlineLong);
BENCHMARK(BM_DrlineCurveSegments);
BENCHMARK(BM_DrlineRandom);
BENCHMARK(BM_DrlineRandomTraced);

}  // namespace

BENCHMARK_MAIN();
