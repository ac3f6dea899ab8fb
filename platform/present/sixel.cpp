#include "platform/present/sixel.h"

#include <array>

namespace platform::present {
namespace {

// One run of a sixel character: literal for short runs, "!n" + character
// once the repeat introducer is shorter than the repetition.
void put_run(std::string& out, char sixel, int count) {
  if (count <= 3) {
    out.append(static_cast<std::size_t>(count), sixel);
    return;
  }
  out += '!';
  out += std::to_string(count);
  out += sixel;
}

// Appends one colour's pass over a band: `masks` holds, per column, the six
// bits of the band that are lit in that colour. Trailing empty columns are
// left out (the pass only draws, it never moves anything else).
void put_pass(std::string& out, const std::array<char, kSixelWidthPx>& masks) {
  int end = kSixelWidthPx;
  while (end > 0 && masks[static_cast<std::size_t>(end - 1)] == 0) --end;
  int x = 0;
  while (x < end) {
    const char mask = masks[static_cast<std::size_t>(x)];
    int run = 1;
    while (x + run < end && masks[static_cast<std::size_t>(x + run)] == mask) ++run;
    put_run(out, static_cast<char>('?' + mask), run);
    x += run;
  }
}

}  // namespace

std::string encode_sixel(const Frame& frame) {
  std::string out;
  out.reserve(16 * 1024);
  // P1 = 0 (aspect left to the raster attributes), P2 = 0 (paint the
  // background), P3 = 0 (default grid).
  out += "\x1bP0;0;0q";
  out += "\"1;1;" + std::to_string(kSixelWidthPx) + ";" + std::to_string(kSixelHeightPx);
  out += "#0;2;0;0;0#1;2;100;100;100";

  std::array<char, kSixelWidthPx> lit{};
  std::array<char, kSixelWidthPx> dark{};
  for (int band_top = 0; band_top < kSixelHeightPx; band_top += 6) {
    lit.fill(0);
    dark.fill(0);
    for (int bit = 0; bit < 6; ++bit) {
      const int y = band_top + bit;
      // 400 = 66 * 6 + 4: the last band has four rows, and no bit may reach
      // past the declared height.
      if (y >= kSixelHeightPx) break;
      const u8* row = frame.pixels.data() + (y / 2) * kWidthPx;
      const char weight = static_cast<char>(1 << bit);
      for (int x = 0; x < kSixelWidthPx; ++x) {
        auto& target = row[x] != 0 ? lit : dark;
        target[static_cast<std::size_t>(x)] =
            static_cast<char>(target[static_cast<std::size_t>(x)] | weight);
      }
    }
    if (band_top != 0) out += '-';
    out += "#0";
    put_pass(out, dark);
    if (lit != std::array<char, kSixelWidthPx>{}) {
      out += "$#1";
      put_pass(out, lit);
    }
  }
  out += "\x1b\\";
  return out;
}

}  // namespace platform::present
