// The extremes run in a few lanes at once, each lane a scan of its own over
// every kLanes-th point; the lanes are then folded into one. Within a lane the
// step is a select without a branch, so the compiler turns the block into
// vector compares and blends.

#include "vorne/scan.h"

#include <algorithm>
#include <array>

namespace vorne::detail {

using common::f32;

namespace {

// Sixteen lanes, four SSE registers per extreme. With eight, GCC unrolls the
// block completely and turns the selects back into branches (2 ns a point
// instead of 0.6); with more the lanes only spill further.
constexpr std::size_t kLanes = 16;
// Points per look in the search for the first zero.
constexpr std::size_t kZeroBlock = 64;

using Lanes = std::array<f32, kLanes>;

// |v| <= the largest finite float fails for both infinities and for NaN, and
// unlike std::isfinite it vectorises.
inline bool finite(f32 v) { return std::fabs(v) <= std::numeric_limits<f32>::max(); }

inline f32 lower(f32 v, f32 m) { return (finite(v) & (v < m)) ? v : m; }
inline f32 higher(f32 v, f32 m) { return (finite(v) & (v > m)) ? v : m; }

// The first zero of v, with its sign; the caller knows there is one. A block
// is searched point by point only once a vector look has seen a zero in it.
f32 first_zero(const f32* v, std::size_t count) {
  for (std::size_t start = 0; start < count; start += kZeroBlock) {
    const std::size_t end = std::min(count, start + kZeroBlock);
    unsigned seen = 0;
    for (std::size_t i = start; i < end; ++i) seen |= static_cast<unsigned>(v[i] == 0.0f);
    if (seen == 0) continue;
    for (std::size_t i = start; i < end; ++i)
      if (v[i] == 0.0f) return v[i];
  }
  return 0.0f;  // not reached: a zero extreme came from the data
}

// The lanes folded by the same rule, then the sign of a zero extreme put
// right. A zero extreme that the start already held stays (nothing strictly
// below zero came, and an equal zero never replaces it). Otherwise it came
// from the data, and the first zero there won: everything before it was
// above (below) zero, as was the start, and nothing after it was strictly
// lower (higher).
f32 settle_low(const Lanes& lanes, f32 start, const f32* v, std::size_t count) {
  f32 m = start;
  for (const f32 l : lanes) m = l < m ? l : m;
  if (m == 0.0f && !(start == 0.0f)) m = first_zero(v, count);
  return m;
}
f32 settle_high(const Lanes& lanes, f32 start, const f32* v, std::size_t count) {
  f32 m = start;
  for (const f32 l : lanes) m = l > m ? l : m;
  if (m == 0.0f && !(start == 0.0f)) m = first_zero(v, count);
  return m;
}

}  // namespace

void scan_points(Extremes& e, const f32* xs, const f32* ys, std::size_t count) {
  Lanes xmin;
  Lanes ymin;
  Lanes xmax;
  Lanes ymax;
  xmin.fill(e.xmin);
  ymin.fill(e.ymin);
  xmax.fill(e.xmax);
  ymax.fill(e.ymax);
  const std::size_t whole = count - count % kLanes;
  for (std::size_t at = 0; at < whole; at += kLanes) {
    for (std::size_t l = 0; l < kLanes; ++l) {
      const f32 x = xs[at + l];
      const f32 y = ys[at + l];
      xmin[l] = lower(x, xmin[l]);
      ymin[l] = lower(y, ymin[l]);
      xmax[l] = higher(x, xmax[l]);
      ymax[l] = higher(y, ymax[l]);
    }
  }
  for (std::size_t at = whole; at < count; ++at) {
    const std::size_t l = at - whole;
    xmin[l] = lower(xs[at], xmin[l]);
    ymin[l] = lower(ys[at], ymin[l]);
    xmax[l] = higher(xs[at], xmax[l]);
    ymax[l] = higher(ys[at], ymax[l]);
  }
  e.xmin = settle_low(xmin, e.xmin, xs, count);
  e.ymin = settle_low(ymin, e.ymin, ys, count);
  e.xmax = settle_high(xmax, e.xmax, xs, count);
  e.ymax = settle_high(ymax, e.ymax, ys, count);
}

}  // namespace vorne::detail
