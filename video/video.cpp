#include "video/video.h"

#include <algorithm>
#include <array>
#include <utility>

namespace video {
namespace {

inline constexpr i32 kLastColumnPx = 639;
inline constexpr i32 kLastRowPx = 199;
inline constexpr i32 kLastColumn = 79;
inline constexpr i32 kLastRow = 24;
inline constexpr u8 kAttribute = 7;  // bit 7 clear: the glyph replaces the cell
// Fixed point scale of the slope and the accumulator.
inline constexpr i32 kScale = 1000;
// The longest line steps across every column: 640 dots.
inline constexpr i32 kMaxDots = kLastColumnPx + 1;

// Low 16 bits, unsigned, then held to the last column or row from above.
// A negative coordinate is a large unsigned number and lands on the edge.
i32 clamp_coordinate(i32 value, i32 last) {
  const i32 low = static_cast<i32>(static_cast<u16>(value));
  return low >= last ? last : low;
}

u16 as_u16(i32 v) { return static_cast<u16>(v); }

// The dots of a line between clamped end points, in drawing order, each
// handed to `put`. Every coordinate is 0..639, so the products and the
// accumulator stay below 1000 * 640 and no step can overflow.
template <typename Put>
inline void walk_line(i32 x1, i32 y1, i32 x2, i32 y2, Put put) {
  const i32 dy = y2 - y1;
  const i32 dx = x2 - x1;
  if (dy == 0) {
    const auto [lo, hi] = std::minmax(x1, x2);
    for (i32 x = lo; x <= hi; ++x) put(x, y1);
  } else if (dx == 0) {
    const auto [lo, hi] = std::minmax(y1, y2);
    for (i32 y = lo; y <= hi; ++y) put(x1, y);
  } else if ((dy < 0 ? -dy : dy) <= (dx < 0 ? -dx : dx)) {
    if (x1 >= x2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    // dx and dy keep their signs from before the exchange; the quotient does not care.
    const i32 slope = (kScale * dy) / dx;
    i32 acc = kScale * y1;
    for (i32 x = x1; x <= x2; ++x) {
      put(x, acc / kScale);
      acc += slope;
    }
  } else {
    if (y1 >= y2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const i32 slope = (kScale * dx) / dy;
    i32 acc = kScale * x1;
    for (i32 y = y1; y <= y2; ++y) {
      put(acc / kScale, y);
      acc += slope;
    }
  }
}

// Kept out of DRLINE so the line drawn into a plane does not set up the
// batch's buffer on the stack.
[[gnu::noinline]] void send_batch(Bios& bios, i32 x1, i32 y1, i32 x2, i32 y2) {
  std::array<Dot, kMaxDots> dots;
  std::size_t n = 0;
  walk_line(x1, y1, x2, y2, [&dots, &n](i32 x, i32 y) { dots[n++] = Dot{as_u16(x), as_u16(y)}; });
  bios.write_dots(std::span<const Dot>(dots.data(), n));
}

}  // namespace

void Video::SETGRF() { bios_.set_mode(kModeGraphics); }

void Video::SETTXT() { bios_.set_mode(kModeText); }

namespace {

// One line between clamped end points, set into a plane.
inline void plane_line(u8* pixels, i32 x1, i32 y1, i32 x2, i32 y2) {
  const auto at = [pixels](i32 x, i32 y) -> u8& {
    return pixels[static_cast<std::size_t>(y) * kPlaneWidth + static_cast<std::size_t>(x)];
  };
  // Most segments of a long curve are one dot: no walk for those.
  if (x1 == x2 && y1 == y2) {
    at(x1, y1) = 1;
  } else if (x1 == x2) {
    // A short run down one column, as a dense curve draws it: four
    // stores whatever its length, the surplus landing again on its last
    // dot, so the loop's end is taken only by the longer runs.
    const auto [lo, hi] = std::minmax(y1, y2);
    at(x1, lo) = 1;
    at(x1, std::min(lo + 1, hi)) = 1;
    at(x1, std::min(lo + 2, hi)) = 1;
    at(x1, std::min(lo + 3, hi)) = 1;
    for (i32 y = lo + 4; y <= hi; ++y) at(x1, y) = 1;
  } else {
    walk_line(x1, y1, x2, y2, [&at](i32 x, i32 y) { at(x, y) = 1; });
  }
}

}  // namespace

void Video::DRLINE(const i32& X1, const i32& Y1, const i32& X2, const i32& Y2) {
  const i32 x1 = clamp_coordinate(X1, kLastColumnPx);
  const i32 y1 = clamp_coordinate(Y1, kLastRowPx);
  const i32 x2 = clamp_coordinate(X2, kLastColumnPx);
  const i32 y2 = clamp_coordinate(Y2, kLastRowPx);

  // Every dot lies inside 640 x 200 after the clamp, so the plane needs no
  // check of its own.
  if (const DotPlane plane = bios_.dot_plane(); plane.pixels != nullptr) {
    plane_line(plane.pixels, x1, y1, x2, y2);
    ++*plane.changes;
    return;
  }
  send_batch(bios_, x1, y1, x2, y2);
}

void Video::draw_lines(const i32* xs, const i32* ys, std::size_t lines) {
  if (lines == 0) return;
  const DotPlane plane = bios_.dot_plane();
  if (plane.pixels == nullptr) {
    // Each line is its own batch, as the display would get it from DRLINE.
    for (std::size_t j = 0; j < lines; ++j) DRLINE(xs[j], ys[j], xs[j + 1], ys[j + 1]);
    return;
  }
  // Setting dots offers no other plane (only a change of mode does), so
  // the one taken before the first line holds for the last.
  u8* const pixels = plane.pixels;
  // Lines down one column that follow each other share their ends, so
  // together they set the rows from the lowest to the highest of their
  // ends: a dense curve, with thousands of points per column, sets each
  // such run once instead of line by line. The plane ends the same. A run
  // without a line is nothing: a sloping line need not set its own ends.
  i32 x1 = clamp_coordinate(xs[0], kLastColumnPx);
  i32 y1 = clamp_coordinate(ys[0], kLastRowPx);
  i32 low = y1;
  i32 high = y1;
  bool run = false;
  const auto set_run = [pixels](i32 x, i32 from, i32 to) {
    u8* dot = pixels + static_cast<std::size_t>(from) * kPlaneWidth + static_cast<std::size_t>(x);
    for (i32 y = from; y <= to; ++y, dot += kPlaneWidth) *dot = 1;
  };
  for (std::size_t j = 1; j <= lines; ++j) {
    const i32 x2 = clamp_coordinate(xs[j], kLastColumnPx);
    const i32 y2 = clamp_coordinate(ys[j], kLastRowPx);
    if (x2 == x1) {
      low = std::min(low, y2);
      high = std::max(high, y2);
      run = true;
    } else {
      if (run) set_run(x1, low, high);
      plane_line(pixels, x1, y1, x2, y2);
      low = y2;
      high = y2;
      run = false;
    }
    x1 = x2;
    y1 = y2;
  }
  if (run) set_run(x1, low, high);
  *plane.changes += lines;
}

void Video::SETCUR(const i32& column, const i32& row) {
  bios_.set_cursor(static_cast<u8>(row), static_cast<u8>(column));
}

// A count of 0 (or one whose low 16 bits are 0) writes nothing.
void Video::WRSTR(const char* const& text, const i32& count) {
  const u16 n = static_cast<u16>(count);
  for (u16 i = 0; i < n; ++i) WRCHR(static_cast<u8>(text[i]));
}

void Video::WRVSTR(const char* const& text, const i32& count) {
  const u16 n = static_cast<u16>(count);
  for (u16 i = 0; i < n; ++i) WRVCHR(static_cast<u8>(text[i]));
}

void Video::WRINT(const i32& value, const KeepZeros& flag) {
  u16 v = static_cast<u16>(value);
  const bool keep_all = static_cast<i32>(flag) != 0;
  if (v == 0) {
    DIGCHR(0);
    return;
  }
  // 65535 has five digits.
  std::array<i32, 5> digits{};
  std::size_t n = 0;
  bool kept_one = keep_all;
  while (v != 0) {
    const i32 d = v % 10;
    v = static_cast<u16>(v / 10);
    if (d != 0) kept_one = true;
    if (kept_one) digits[n++] = d;
  }
  while (n > 0) DIGCHR(digits[--n]);
}

void Video::WRCHR(u8 c) {
  bios_.write_char(c, kAttribute);
  const Cursor at = bios_.read_cursor();
  const i32 next = at.column + 1;
  if (next <= kLastColumn) {
    bios_.set_cursor(at.row, static_cast<u8>(next));
  } else {
    // On the console the line break moves the cursor; redirected, it does not.
    bios_.dos_output(13);
    bios_.dos_output(10);
  }
}

void Video::WRVCHR(u8 c) {
  bios_.write_char(c, kAttribute);
  const Cursor at = bios_.read_cursor();
  const i32 next = at.row + 1;
  // At the bottom the cursor stays put and the next character lands in the same cell.
  if (next <= kLastRow) bios_.set_cursor(static_cast<u8>(next), at.column);
}

void Video::DIGCHR(i32 digit) { WRCHR(static_cast<u8>('0' + digit)); }

}  // namespace video
