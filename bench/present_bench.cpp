// One frame of each view: the sixel image, the kitty picture, the character
// cells at the PC's 80 x 25 and at a large terminal, and the window's upload
// and render on SDL's off-screen driver (no display needed).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/present/kitty.h"
#include "platform/present/sdl/window.h"
#include "platform/present/sixel.h"
#include "platform/present/term_cells.h"
#include "platform/present/term_view.h"

namespace {

using namespace platform;
using namespace platform::present;

// A graph like the programs draw: frame, ticks, two curves, some text.
std::unique_ptr<Frame> graph() {
  auto f = std::make_unique<Frame>();
  f->mode = video::kModeGraphics;
  // Row-major index with no bounds check, so callers must keep x and y inside the picture.
  auto set = [&](int x, int y) { f->pixels[static_cast<std::size_t>(y * kWidthPx + x)] = 1; };
  for (int x = 64; x <= 607; ++x) set(x, 16), set(x, 167);
  for (int y = 16; y <= 167; ++y) set(64, y), set(607, y);
  // Ticks rise five rows from the bottom frame line, 41 pixels apart; the last, k = 13, stands at
  // column 597, short of the right edge at 607.
  for (int k = 0; k < 14; ++k)
    for (int y = 163; y <= 167; ++y) set(64 + 41 * k, y);
  // 543 is 607 - 64, so t runs from 0 to 6.5, just over one sine period. Rows grow downward, hence
  // the subtraction: a swing of 75 about row 91 stays within rows 16 to 166, inside the frame.
  for (int x = 64; x <= 607; ++x) {
    const double t = (x - 64) / 543.0 * 6.5;
    set(x, 91 - static_cast<int>(std::lround(75.0 * std::sin(t))));
    set(x, 91 - static_cast<int>(std::lround(75.0 * std::sin(2.0 * t))));
  }
  const char* texts[] = {"SINE WAVE", "0", ".5", "1.0", "1.5", "2.0", "TIME"};
  // The column is not reset between strings, so the 25 characters run together in row 22, columns
  // 2 to 26.
  int column = 2;
  for (const char* t : texts)
    for (const char* c = t; *c != 0; ++c)
      f->cells[static_cast<std::size_t>(22 * kColumns + column++)] = static_cast<u8>(*c);
  return f;
}

void BM_Sixel(benchmark::State& state) {
  // Built before the loop, so only the encoding is timed; the frame never changes, so the last
  // size stands for each pass.
  const auto frame = graph();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = encode_sixel(*frame);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Sixel)->Unit(benchmark::kMicrosecond);

void BM_Kitty(benchmark::State& state) {
  const auto frame = graph();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = encode_kitty(*frame);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Kitty)->Unit(benchmark::kMicrosecond);

void BM_Cells(benchmark::State& state) {
  const auto frame = graph();
  // The benchmark argument is cast straight to the enum, so the numbers registered below must
  // follow the order of CellStyle's values.
  const auto style = static_cast<CellStyle>(state.range(0));
  const CellArea area =
      fit_cells(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = encode_cells(*frame, style, area);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
// Styles: 0 braille, 1 blocks, 2 ascii; terminal sizes 80 x 25 and 200 x 60.
BENCHMARK(BM_Cells)
    ->ArgNames({"style", "columns", "rows"})
    ->ArgsProduct({{0, 1, 2}, {80}, {25}})
    ->ArgsProduct({{0, 1}, {200}, {60}})
    ->Unit(benchmark::kMicrosecond);

void BM_WindowFrame(benchmark::State& state) {
  if (!Window::built_in()) {
    state.SkipWithError("this build has no window");
    return;
  }
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  std::string error;
  // SDL reads the driver variable when its video starts, so it has to be set before this call.
  // Opening once outside the loop keeps start-up out of the figure.
  auto window = Window::open({}, error);
  if (!window) {
    state.SkipWithError(error.c_str());
    return;
  }
  const auto frame = graph();
  for (auto _ : state) window->present(*frame, SyncReason::before_read);
}
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
