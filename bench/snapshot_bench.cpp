// One PNG snapshot and its cell text, of a finished graph: the frame, tick
// values, labels, title and a dense curve of 10^5 points on the screen.
#include <benchmark/benchmark.h>

#include "bench/bench_host.h"
#include "bench/curves.h"
#include "console/console.h"
#include "demo/profiles.h"
#include "kavrin/kavrin.h"
#include "platform/present/cell_text.h"
#include "platform/present/png.h"
#include "platform/screen/screen.h"
#include "video/video.h"
#include "vorne/vorne.h"

namespace {

// Draws the graph once; the screen keeps it for the benchmarks.
const platform::Frame& graph() {
  static platform::Screen screen;
  static const bool drawn = [] {
    bench::BenchHost host({"N\n", "TIME\n", "VALUE\n", "DENSE CURVE\n", "\n"});
    console::Console console(demo::kWabrin.console, host);
    video::Video video(screen);
    kavrin::Kavrin kavrin(demo::kWabrin.number, video);
    vorne::Vorne vorne(demo::kWabrin.plot, console, video, kavrin);
    const bench::Points p = bench::make_curve(bench::Curve::dense, 100000);
    vorne.PLOTXY(p.x, p.y, static_cast<common::i32>(p.x.size()));
    return true;
  }();
  benchmark::DoNotOptimize(drawn);
  return screen.frame();
}

void BM_SnapshotPng(benchmark::State& state) {
  const platform::Frame& frame = graph();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<common::u8> png = platform::encode_png(frame);
    bytes = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SnapshotPng)->Unit(benchmark::kMicrosecond);

void BM_SnapshotCells(benchmark::State& state) {
  const platform::Frame& frame = graph();
  for (auto _ : state) {
    const std::string text = platform::cell_text(frame);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_SnapshotCells)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
