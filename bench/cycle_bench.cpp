// Time of one full demonstration cycle with piped input: amplitude, the
// plot dialogue with automatic or own scales, the graph, the overlay, both
// pauses and the return to text mode, on the emulated screen. Each
// iteration runs the program on one cycle's answers until the amplitude
// read meets the end of input. The largest tick count (own scales 0 to 2147
// in steps of 0.001: 2146999 intervals, every mark and label drawn) is timed
// the same way, with the trace on (into /dev/null) and off. A second
// benchmark times the curve alone.
//
//   cmake --build build-release --target cycle_bench && build-release/bench/cycle_bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/host.h"
#include "demo/profiles.h"
#include "demo/run.h"
#include "platform/present/trace.h"
#include "platform/screen/screen.h"
#include "video/video.h"
#include "vorne/phases.h"

namespace {

// Redirected standard input from a string; output counted, not kept.
class PipedHost final : public console::Host {
 public:
  explicit PipedHost(std::string_view input) : input_(input) {}
  console::ReadStatus read_line(std::string& line, std::size_t max) override {
    if (at_ >= input_.size()) return console::ReadStatus::end_of_input;
    std::size_t end = input_.find('\n', at_);
    end = end == std::string_view::npos ? input_.size() : end + 1;
    end = std::min(end, at_ + max);
    line.assign(input_.substr(at_, end - at_));
    at_ = end;
    return console::ReadStatus::ok;
  }
  void write(console::Stream, std::string_view bytes) override { written_ += bytes.size(); }
  void flush() override {}
  bool is_terminal(console::Stream) const override { return false; }
  int run_command(const std::string&, std::span<const std::string>) override { return 0; }
  std::optional<std::string> environment(std::string_view) const override { return std::nullopt; }
  std::size_t written() const { return written_; }

 private:
  std::string_view input_;
  std::size_t at_ = 0;
  std::size_t written_ = 0;
};

void cycle(benchmark::State& state, const demo::Profile& profile, std::string_view answers,
           bool traced = false) {
  for (auto _ : state) {
    PipedHost host(answers);
    platform::Screen screen;
    platform::Trace trace(screen);
    std::string error;
    if (traced && !trace.open("/dev/null", error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    // Traced, the program's requests go through the trace on their way to the screen.
    video::Bios& bios = traced ? static_cast<video::Bios&>(trace) : screen;
    const int status = demo::run(profile, host, bios);
    benchmark::DoNotOptimize(status);
    benchmark::DoNotOptimize(host.written());
  }
}

constexpr std::string_view kAutomatic = "1\nN\nTime\nAmplitude\nSine wave\n\n\n";
constexpr std::string_view kOwn = "1\nY\n0.,8.,-1.,1.\n2.,.5\nTime\nAmplitude\nSine wave\n\n\n";
constexpr std::string_view kLargestTickCount =
    "1\nY\n0.,2147.,0.,1.\n.001,.5\nTime\nAmplitude\nSine wave\n\n\n";

BENCHMARK_CAPTURE(cycle, wabrin_automatic, demo::kWabrin, kAutomatic)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(cycle, wabrin_own_scales, demo::kWabrin, kOwn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(cycle, wabrin1_automatic, demo::kWabrin1, kAutomatic)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(cycle, wabrin_largest_tick_count, demo::kWabrin, kLargestTickCount)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cycle, wabrin_largest_tick_count_traced, demo::kWabrin, kLargestTickCount, true)
    ->Unit(benchmark::kMillisecond);

// The curve alone: N points of a sine across the amplitude-1 axes, mapped,
// held to the frame and joined, into the emulated screen. Reported per point.
void curve(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<common::f32> X(n);
  std::vector<common::f32> Y(n);
  for (std::size_t i = 0; i < n; ++i) {
    X[i] = common::store(6.5 * static_cast<double>(i) / static_cast<double>(n));
    Y[i] = common::store(std::sin(40.0 * common::wide(X[i])));
  }
  vorne::PLTSTA s;
  s.IXL = s.IFXL = 64;
  s.IYT = s.IFYT = 16;
  s.IXR = s.IFXR = 607;
  s.IYB = s.IFYB = 167;
  s.XMAX = 6.5f;
  s.YMIN = -1;
  s.YMAX = 1;
  platform::Screen screen;
  video::Video video(screen);
  const vorne::detail::Points xs(X, 0);
  const vorne::detail::Points ys(Y, 0);
  for (auto _ : state) {
    vorne::detail::curve(s, demo::kWabrin.plot, video, xs, ys, static_cast<common::i32>(n));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(curve)->Arg(101)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
