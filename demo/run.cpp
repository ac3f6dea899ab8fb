#include "demo/run.h"

#include "demo/package.h"

#include <array>
#include <bit>
#include <cmath>

#include "common/checked.h"
#include "common/fatal.h"
#include "console/console.h"
#include "kavrin/kavrin.h"
#include "video/video.h"
#include "vorne/vorne.h"

namespace demo {

namespace {

using common::f32;
using common::i32;
using common::store;
using common::wide;
namespace ck = common::ck;

// One unit in the last place below the float nearest pi: the value the
// program has always used, so its axes and curves come out as they always did.
const f32 PI = std::bit_cast<f32>(0x40490FDAu);

// The main program's static storage: 151 elements each, of which the first
// 101 are filled and handed over.
struct Tables {
  std::array<f32, 151> X{};
  std::array<f32, 151> Y{};
  f32 A = 0;
  f32 DX = 0;
};

[[noreturn]] void cycle(const Profile& profile, console::Console& console, vorne::Vorne& plot,
                        Tables& t) {
  const std::string_view module = profile.module;
  const i32 points = 101;
  for (;;) {
    console.write_line(" AMPLITUDE OF SINE WAVE = ");
    const std::array<f32*, 1> amplitude{&t.A};
    console.read_list(amplitude, common::here(module));
    // The divisor is 101: the points cover 100/101 of a period.
    t.DX = store(wide(PI) * 2.0 / 101.0);
    for (i32 I = 1; I <= points; ++I) {
      const auto at = static_cast<std::size_t>(I - 1);
      t.X[at] = store(wide(ck::sub(I, 1, common::here(module))) * wide(t.DX));
      t.Y[at] = store(wide(t.A) * std::sin(wide(t.X[at])));
    }
    plot.PLOTXY(t.X, t.Y, points);
    for (i32 I = 1; I <= points; ++I) {
      const auto at = static_cast<std::size_t>(I - 1);
      t.X[at] = store(wide(ck::sub(I, 1, common::here(module))) * wide(t.DX));
      t.Y[at] = store(wide(t.A) * std::sin(2.0 * wide(t.X[at])));
    }
    plot.OVERXY(t.X, t.Y, points);
    plot.PLTEND();
  }
}

}  // namespace

int run(const Profile& profile, console::Host& host, video::Bios& bios) {
  Package package(profile, host, bios);
  Tables tables;
  return package.guard([&]() -> int { cycle(profile, package.console, package.plot, tables); });
}

}  // namespace demo
