// KAVRIN calls per second in both builds, on the video primitives over a
// Bios that only keeps the cursor, so the figure is the number writer's own
// cost plus the three BIOS requests per character it makes.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "demo/profiles.h"
#include "kavrin/kavrin.h"
#include "video/bios.h"
#include "video/text_bios.h"
#include "video/video.h"

namespace {

using common::f32;
using common::f64;
using video::Cursor;
using video::u8;

// What the plot package hands over: tick values of everyday axes.
std::vector<f32> tick_values() {
  std::vector<f32> v;
  for (int i = -10; i <= 14; ++i) v.push_back(0.5F * static_cast<f32>(i));
  for (int i = 0; i <= 10; ++i) v.push_back(0.02F * static_cast<f32>(i));
  for (int i = 0; i <= 10; ++i) v.push_back(250.0F * static_cast<f32>(i));
  return v;
}

// Magnitudes spread evenly in decades from 1.0E-6 to 1.0E5, both signs.
std::vector<f32> spread_values() {
  std::mt19937 gen(4);
  std::uniform_real_distribution<f64> decade(-6.0, 5.0);
  std::vector<f32> v;
  for (int i = 0; i < 4096; ++i) {
    const f64 m = std::pow(10.0, decade(gen));
    v.push_back(static_cast<f32>(i % 2 == 0 ? m : -m));
  }
  return v;
}

void run(benchmark::State& state, const kavrin::Profile& profile, const std::vector<f32>& values) {
  video::TextBios bios;
  video::Video video(bios);
  kavrin::Kavrin writer(profile, video);
  const common::i32 zero = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    video.SETCUR(zero, zero);
    writer.KAVRIN(values[i]);
    benchmark::DoNotOptimize(bios.text().data());
    bios.clear();
    i = i + 1 == values.size() ? 0 : i + 1;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("items = KAVRIN calls");
}

void BM_KavrinTicks_wabrin(benchmark::State& s) { run(s, demo::kWabrin.number, tick_values()); }
void BM_KavrinTicks_wabrin1(benchmark::State& s) { run(s, demo::kWabrin1.number, tick_values()); }
void BM_KavrinSpread_wabrin(benchmark::State& s) { run(s, demo::kWabrin.number, spread_values()); }
void BM_KavrinSpread_wabrin1(benchmark::State& s) {
  run(s, demo::kWabrin1.number, spread_values());
}

BENCHMARK(BM_KavrinTicks_wabrin);
BENCHMARK(BM_KavrinTicks_wabrin1);
BENCHMARK(BM_KavrinSpread_wabrin);
BENCHMARK(BM_KavrinSpread_wabrin1);

}  // namespace

BENCHMARK_MAIN();
