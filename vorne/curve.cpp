// The curve: every point mapped to a pixel, held inside the frame in the
// build that clamps, and joined to the one before by a line. The points go
// in blocks: the positions of a whole block first, in loops without a
// branch or a call, then its lines. Nothing is allocated and nothing is
// virtual per point: DRLINE sets the dots straight into the display's
// plane when it offers one, else hands each line's dots over as a batch.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "vorne/phases.h"

namespace vorne::detail {

using common::here;
using common::i64;
using common::u32;
namespace ck = common::ck;

namespace {

constexpr i64 kI32Max = std::numeric_limits<i32>::max();
constexpr i64 kI32Min = std::numeric_limits<i32>::min();
constexpr i32 kBlock = 256;

// position_i32 with selects in place of branches: the same result for every
// input (NaN 0, beyond the 32-bit range 2^30 on its side, else truncated).
inline i32 position_flat(f64 v) {
  constexpr f64 kFar = 1 << 30;
  f64 t = v >= 2147483648.0 ? kFar : v;
  t = v <= -2147483649.0 ? -kFar : t;
  t = v != v ? 0.0 : t;
  return static_cast<i32>(t);
}

// The loops below run over whole blocks of distinct arrays, so the
// compiler takes several values at a time even where it vectorises only
// the simplest loops.

// The positions of a block of values. On x86-64 a copy for AVX2 is chosen
// at start-up where the processor has it: four values a step instead of
// two, and no fused operations (the build forbids contracting), so every
// position is the same.
#if defined(__x86_64__) && defined(__GNUC__)
#define WABRIN_WIDE_VECTORS [[gnu::target_clones("avx2", "default")]]
#else
#define WABRIN_WIDE_VECTORS
#endif
WABRIN_WIDE_VECTORS void map_block(const f32* __restrict values, f64 origin, f64 scale, f64 low,
                                   i32* __restrict out) {
  for (i32 j = 0; j < kBlock; ++j) out[j] = position_flat(origin + scale * (wide(values[j]) - low));
}

// Flips rises into rows in place: bottom - rise + top, wrapping. Whether
// any of them overflows the checked arithmetic, so the block must be
// drawn by the checked path instead.
inline bool flip_block(i32* __restrict rows, i64 rise_lo, i64 rise_hi, i32 bottom, i32 top) {
  const i32 lo = static_cast<i32>(rise_lo);
  const i32 hi = static_cast<i32>(rise_hi);
  i32 outside = 0;
  for (i32 j = 0; j < kBlock; ++j) {
    const i32 rise = rows[j];
    outside |= static_cast<i32>(rise < lo) | static_cast<i32>(rise > hi);
    rows[j] =
        static_cast<i32>(static_cast<u32>(bottom) - static_cast<u32>(rise) + static_cast<u32>(top));
  }
  return outside != 0;
}

inline void clamp_block(i32* __restrict values, i32 lo, i32 hi) {
  for (i32 j = 0; j < kBlock; ++j) values[j] = std::clamp(values[j], lo, hi);
}

}  // namespace

void curve(const PLTSTA& s, const Profile& profile, video::Video& video, const Points& X,
           const Points& Y, i32 N) {
  // The quotient of each mapping is the same for every point. Without a
  // valid PLOTXY before (OVERXY first, or ends that coincide) it is not
  // finite, and there are no axes to draw on: the curve is left out.
  const f64 sx = scale_factor(s.IXL, s.IXR, s.XMIN, s.XMAX, here(kModule));
  const f64 sy = scale_factor(s.IYT, s.IYB, s.YMIN, s.YMAX, here(kModule));
  if (!std::isfinite(sx) || !std::isfinite(sy)) return;
  // Point 1 is read whatever N is; a caller with no points at all has
  // nothing to read.
  if (N < 1 && X.empty()) return;

  const bool clamp = profile.clamp_to_frame;
  // The record's fields as locals: DRLINE is out of line, and every field
  // read through `s` would be fetched again after each call.
  const i32 IXL = s.IXL;
  const i32 IYT = s.IYT;
  const i32 IFXL = s.IFXL;
  const i32 IFXR = s.IFXR;
  const i32 IFYT = s.IFYT;
  const i32 IFYB = s.IFYB;
  const f32 XMIN = s.XMIN;
  const f32 YMIN = s.YMIN;
  const auto place = [&](f64 x, f64 y, i32& px, i32& py) {
    px = map_position(IXL, sx, XMIN, x);
    const i32 rise = map_position(IYT, sy, YMIN, y);
    py = ck::add(ck::sub(IFYB, rise, here(kModule)), IYT, here(kModule));
    if (clamp) {
      if (px < IFXL) px = IFXL;
      if (px > IFXR) px = IFXR;
      if (py < IFYT) py = IFYT;
      if (py > IFYB) py = IFYB;
    }
  };
  const auto map = [&](i32 i, i32& px, i32& py) {
    const f64 x = wide(X(i, here(kModule)));
    const f64 y = wide(Y(i, here(kModule)));
    place(x, y, px, py);
  };

  i32 from_x = 0;
  i32 from_y = 0;
  map(1, from_x, from_y);
  const i32 count = N;
  // Up to `readable` no read can fail, so those points are taken straight
  // from the arrays; a point beyond it goes through the checked read, which
  // stops the program there exactly as before.
  const i32 readable = std::min(X.readable(count), Y.readable(count));
  const f32* const xs = X.values();
  const f32* const ys = Y.values();
  // Points 2..readable go in blocks: first every position of the block in a
  // loop with no branch and no call, which the compiler can do several at a
  // time, then the lines. The arithmetic is the same double arithmetic in
  // the same order, so every position is bit for bit what place() gives.
  // Only the overflow of the vertical flip can stop the program; a block
  // where it would is drawn point by point through place(), so the lines
  // before the failing point are drawn and the report comes at that point.
  const i64 rise_lo =
      std::max<i64>(std::max(i64{IFYB} - kI32Max, i64{IFYB} + IYT - kI32Max), i64{kI32Min});
  const i64 rise_hi =
      std::min<i64>(std::min(i64{IFYB} - kI32Min, i64{IFYB} + IYT - kI32Min), i64{kI32Max});
  const f64 x_origin = wide(IXL);
  const f64 y_origin = wide(IYT);
  const f64 x_low = wide(XMIN);
  const f64 y_low = wide(YMIN);
  // Element 0 holds the point the block's first line starts from, so each
  // line reads both its ends from the arrays and nothing is stored per line.
  std::array<i32, kBlock + 1> block_x;
  std::array<i32, kBlock + 1> block_y;
  // The last block, when short, is copied and filled up with its last
  // point, so the extra positions are ones the block has anyway.
  std::array<f32, kBlock> tail_x;
  std::array<f32, kBlock> tail_y;
  for (i32 first = 2; first <= readable;) {
    const i32 left = readable - first + 1;
    const i32 n = std::min(kBlock, left);
    const f32* bx = xs + (first - 1);
    const f32* by = ys + (first - 1);
    if (n < kBlock) {
      const auto count_n = static_cast<std::size_t>(n);
      std::fill(std::copy(bx, bx + count_n, tail_x.begin()), tail_x.end(), bx[count_n - 1]);
      std::fill(std::copy(by, by + count_n, tail_y.begin()), tail_y.end(), by[count_n - 1]);
      bx = tail_x.data();
      by = tail_y.data();
    }
    map_block(bx, x_origin, sx, x_low, block_x.data() + 1);
    map_block(by, y_origin, sy, y_low, block_y.data() + 1);
    const bool flip_overflows = flip_block(block_y.data() + 1, rise_lo, rise_hi, IFYB, IYT);
    if (clamp) {
      clamp_block(block_x.data() + 1, IFXL, IFXR);
      clamp_block(block_y.data() + 1, IFYT, IFYB);
    }
    if (flip_overflows) {
      for (i32 j = 0; j < n; ++j) {
        i32 to_x = 0;
        i32 to_y = 0;
        place(wide(bx[j]), wide(by[j]), to_x, to_y);
        video.DRLINE(from_x, from_y, to_x, to_y);
        from_x = to_x;
        from_y = to_y;
      }
    } else {
      block_x[0] = from_x;
      block_y[0] = from_y;
      video.draw_lines(block_x.data(), block_y.data(), static_cast<std::size_t>(n));
      from_x = block_x[static_cast<std::size_t>(n)];
      from_y = block_y[static_cast<std::size_t>(n)];
    }
    if (left <= kBlock) break;  // before first could step past the 32-bit range
    first += kBlock;
  }
  if (readable >= count) return;
  for (i32 i = std::max(readable, 1) + 1;; ++i) {
    i32 to_x = 0;
    i32 to_y = 0;
    map(i, to_x, to_y);
    video.DRLINE(from_x, from_y, to_x, to_y);
    from_x = to_x;
    from_y = to_y;
    if (i == count) break;
  }
}

}  // namespace vorne::detail
