// PLOTXY and OVERXY of the build without a point bound, on the headless
// screen, for 10^3, 10^5 and 10^7 points of the dense and the thin curve.
// Every figure is nanoseconds per point:
//   plotxy    the whole entry with automatic scales: dialogue, scan, AXSCAL,
//             frame, ticks, labels, the curve and the pause
//   scan      plotxy less the same entry with the same scales typed in
//   overxy    one more curve of N points on those axes: mapping and drawing;
//             with no trace the lines set their dots straight into the
//             picture
//   lines     overxy on a display that offers no picture to draw into and
//             drops the batches: mapping, the clamp and DRLINE's dot
//             sequences, one batch request per line, as with a trace on
//   map       the package's mapping and clamp alone, without DRLINE
// and dots/plotxy and dots/overxy, the dots per point each entry draws.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "bench/counting_bios.h"
#include "bench/curves.h"
#include "bench/per_point.h"
#include "console/console.h"
#include "demo/profiles.h"
#include "kavrin/kavrin.h"
#include "platform/present/trace.h"
#include "platform/screen/screen.h"
#include "video/video.h"
#include "vorne/detail.h"
#include "vorne/vorne.h"

namespace {

using common::f32;
using common::i32;

// The package and everything under it, over one display.
struct Stack {
  explicit Stack(video::Bios& bios)
      : console(demo::kWabrin.console, host),
        video(bios),
        kavrin(demo::kWabrin.number, video),
        vorne(demo::kWabrin.plot, console, video, kavrin) {}
  bench::BenchHost host;
  console::Console console;
  video::Video video;
  kavrin::Kavrin kavrin;
  vorne::Vorne vorne;
};

const std::vector<std::string> kAutomatic = {"N\n", "X\n", "Y\n", "TITLE\n", "\n"};

// A real the formatted read takes as it is: fixed notation with a point.
std::string typed(f32 v) {
  char buffer[64];
  char* end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed).ptr;
  std::string s(buffer, end);
  if (s.find('.') == std::string::npos) s += '.';
  return s;
}

std::vector<std::string> own_scales(const vorne::PLTSTA& s) {
  return {"Y\n",
          typed(s.XMIN) + "," + typed(s.XMAX) + "," + typed(s.YMIN) + "," + typed(s.YMAX) + "\n",
          typed(s.XTICK) + "," + typed(s.YTICK) + "\n",
          "X\n",
          "Y\n",
          "TITLE\n",
          "\n"};
}

void BM_Plot(benchmark::State& state, bench::Curve curve) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const bench::Points first = bench::make_curve(curve, n, 1);
  const bench::Points second = bench::make_curve(curve, n, 2);
  const i32 N = static_cast<i32>(n);

  platform::Screen screen;
  Stack on_screen(screen);
  bench::CountingBios dropping;
  Stack dropped(dropping);

  // Scales found once, then typed, so both PLOTXY runs draw the same graph.
  on_screen.host.set_lines(kAutomatic);
  on_screen.vorne.PLOTXY(first.x, first.y, N);
  const std::vector<std::string> typed_scales = own_scales(on_screen.vorne.state());
  dropped.host.set_lines(kAutomatic);
  dropped.vorne.PLOTXY(first.x, first.y, N);
  const std::int64_t frame_and_curve = dropping.dots;
  dropping.dots = 0;
  dropped.vorne.OVERXY(second.x, second.y, N);
  const double dots_per_point = static_cast<double>(dropping.dots) / static_cast<double>(n);
  // The frame and ticks are a few thousand dots; at 10^3 points they show.
  const double plot_dots_per_point = static_cast<double>(frame_and_curve) / static_cast<double>(n);

  bench::PerPoint per_point(state, static_cast<double>(n));
  double automatic = 0;
  double own = 0;
  double overlay = 0;
  double lines = 0;
  const auto timed = [&](const char* name, double& sum, auto&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto stop = std::chrono::steady_clock::now();
    const double ns =
        std::chrono::duration<double, std::nano>(stop - start).count() / static_cast<double>(n);
    sum += ns;
    state.counters[name] += ns;
  };
  for (auto _ : state) {
    on_screen.host.set_lines(kAutomatic);
    timed("ns/plotxy", automatic, [&] { on_screen.vorne.PLOTXY(first.x, first.y, N); });
    timed("ns/overxy", overlay, [&] { on_screen.vorne.OVERXY(second.x, second.y, N); });
    on_screen.vorne.PLTEND();
    on_screen.host.set_lines(typed_scales);
    timed("ns/own_scales", own, [&] { on_screen.vorne.PLOTXY(first.x, first.y, N); });
    on_screen.vorne.PLTEND();
    timed("ns/lines", lines, [&] { dropped.vorne.OVERXY(second.x, second.y, N); });
    benchmark::DoNotOptimize(screen.frame().pixels.data());
  }
  // Sums like the others; finish() turns every ns/ counter into a mean.
  state.counters["ns/scan"] = automatic - own;
  state.counters.erase("ns/own_scales");
  per_point.finish();
  state.counters["dots/overxy"] = dots_per_point;
  state.counters["dots/plotxy"] = plot_dots_per_point;
}

// The mapping of the package alone: the same inline functions the curve
// uses, with the clamp, summed so that nothing is left out.
void BM_Map(benchmark::State& state, bench::Curve curve) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const bench::Points points = bench::make_curve(curve, n, 2);
  platform::Screen screen;
  Stack stack(screen);
  stack.host.set_lines(kAutomatic);
  stack.vorne.PLOTXY(points.x, points.y, static_cast<i32>(n));
  const vorne::PLTSTA& s = stack.vorne.state();
  namespace d = vorne::detail;
  const common::f64 sx = d::scale_factor(s.IXL, s.IXR, s.XMIN, s.XMAX, common::here(d::kModule));
  const common::f64 sy = d::scale_factor(s.IYT, s.IYB, s.YMIN, s.YMAX, common::here(d::kModule));
  bench::PerPoint per_point(state, static_cast<double>(n));
  for (auto _ : state) {
    per_point.time("ns/map", [&] {
      std::int64_t sum = 0;
      for (std::size_t i = 0; i < n; ++i) {
        i32 px = d::map_position(s.IXL, sx, s.XMIN, common::wide(points.x[i]));
        i32 py = s.IFYB - d::map_position(s.IYT, sy, s.YMIN, common::wide(points.y[i])) + s.IYT;
        px = std::clamp(px, s.IFXL, s.IFXR);
        py = std::clamp(py, s.IFYT, s.IFYB);
        sum += px + py;
      }
      benchmark::DoNotOptimize(sum);
    });
  }
  per_point.finish();
}

// OVERXY with the trace on (into /dev/null, so the disk is not timed) and
// off, and with a presenter attached: the presenters cost nothing per dot,
// they are called only where the program waits.
class CountingPresenter final : public platform::Presenter {
 public:
  void present(const platform::Frame&, platform::SyncReason) override { ++calls; }
  int calls = 0;
};

void BM_Overlay(benchmark::State& state, bool trace_on, bool presenter_on) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const bench::Points first = bench::make_curve(bench::Curve::dense, n, 1);
  const bench::Points second = bench::make_curve(bench::Curve::dense, n, 2);
  platform::Screen screen;
  platform::Trace trace(screen);
  std::string error;
  if (trace_on && !trace.open("/dev/null", error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  CountingPresenter presenter;
  if (presenter_on) screen.add_presenter(&presenter);
  if (trace_on) screen.add_presenter(&trace);
  Stack stack(trace_on ? static_cast<video::Bios&>(trace) : screen);
  stack.host.set_lines(kAutomatic);
  stack.vorne.PLOTXY(first.x, first.y, static_cast<i32>(n));
  bench::PerPoint per_point(state, static_cast<double>(n));
  for (auto _ : state) {
    per_point.time("ns/overxy",
                   [&] { stack.vorne.OVERXY(second.x, second.y, static_cast<i32>(n)); });
  }
  per_point.finish();
  if (trace_on) screen.remove_presenter(&trace);
  if (presenter_on) screen.remove_presenter(&presenter);
}

BENCHMARK_CAPTURE(BM_Plot, dense, bench::Curve::dense)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Plot, thin, bench::Curve::thin)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Map, dense, bench::Curve::dense)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Map, thin, bench::Curve::thin)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Overlay, trace_off, false, false)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Overlay, trace_on, true, false)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Overlay, presenter_on, false, true)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
