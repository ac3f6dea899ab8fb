#pragma once
// The arithmetic of the plot package as pure functions: the data-to-pixel
// mapping, the frame and pixel tick steps, the tick counts and the text cells
// of the tick labels. The phases call them; the tests check them one case
// per table row.

#include <cmath>
#include <cstdint>
#include <limits>

#include "common/checked.h"
#include "common/numeric.h"
#include "common/source.h"
#include "common/types.h"

namespace vorne::detail {

using common::f32;
using common::f64;
using common::i32;
using common::wide;

inline constexpr std::string_view kModule = "vorne";

struct AxisScale {
  f32 tick = 0;
  f32 low = 0;
  f32 high = 0;
};

// AXSCAL's way out where its walk cannot work; see axscal.cpp.
AxisScale fallback_axis(f32 lo, f32 hi, f32 tick);

// AXSCAL walks an end by whole ticks at most this many steps, three walks a
// call, before it lays the axis out directly.
inline constexpr int kWalkBudget = 1 << 20;
// The walk steps taken so far in this thread: the work of AXSCAL calls,
// which tests bound instead of timing them.
std::int64_t axscal_walk_steps();

// A pixel position as a 32-bit integer, truncated toward zero. A position
// that does not fit 32 bits (or is not a number) lies far off any screen;
// it is held at 2^30 on its side (NaN at 0), far enough from the 32-bit ends
// that the few additions made with it afterwards cannot overflow.
inline i32 position_i32(f64 v) {
  constexpr i32 kFar = 1 << 30;
  if (std::isnan(v)) return 0;
  if (!common::fits_i32(v)) return v > 0 ? kFar : -kFar;
  return common::trunc_i32(v);
}

// a / b as IEEE arithmetic gives it, written out where b is zero: the
// quotient of a zero divisor is an infinity or NaN, never a trap.
inline f64 quotient(f64 a, f64 b) {
  if (b != 0.0) return a / b;
  if (a == 0.0 || std::isnan(a) || std::isnan(b)) return std::numeric_limits<f64>::quiet_NaN();
  return std::signbit(a) != std::signbit(b) ? -std::numeric_limits<f64>::infinity()
                                            : std::numeric_limits<f64>::infinity();
}

// Pixels per data unit of one axis: (P1 - P0) / (H - L). Not finite when
// the ends coincide; callers check before they draw.
inline f64 scale_factor(i32 p0, i32 p1, f32 low, f32 high, common::SourcePos where) {
  return quotient(wide(common::ck::sub(p1, p0, where)), wide(high) - wide(low));
}

// The mapped position P0 + s * (v - L), all in double, then truncated.
inline i32 map_position(i32 p0, f64 s, f32 low, f64 v) {
  return position_i32(wide(p0) + s * (v - wide(low)));
}

// The pixel step of a tick: the position of the first tick above the low
// end, less P0. The sum low + tick is formed in double and the whole
// position is truncated before P0 is taken off.
inline i32 pixel_tick(i32 p0, f64 s, f32 low, f32 tick, common::SourcePos where) {
  const i32 first = position_i32(wide(p0) + s * ((wide(low) + wide(tick)) - wide(low)));
  return common::ck::sub(first, p0, where);
}

// Number of tick intervals: trunc(trunc((H - L) * 1000 / T) / 1000). The
// inner count is a 32-bit integer, so a quotient beyond 32 bits is the
// overflow of the statement (F6099); every count that fits is drawn, and
// the largest, 2147483 intervals, takes a fraction of a second. A step of
// zero has no count at all (the quotient is infinite, or not a number when
// the ends coincide as well): that axis gets no marks and no labels, as
// for a step against the direction of the axis, and nothing is reported.
// A negative count draws nothing.
inline constexpr i32 kNoTicks = -1;
inline i32 tick_count(f32 low, f32 high, f32 tick, common::SourcePos where) {
  const f64 thousandths = quotient((wide(high) - wide(low)) * 1000.0, wide(tick));
  if (!std::isfinite(thousandths)) return kNoTicks;
  return common::ck::trunc(thousandths, where) / 1000;
}

// Text column of an X tick label: the cell whose left edge is nearest the
// mark, halves to the right.
inline i32 x_label_column(i32 mark_px) {
  return common::trunc_i32(common::anint(wide(mark_px) / 8.0));
}

// Row base of the Y tick labels, a stored real: ANINT(height / 8) + 1.
inline f32 label_row_base(i32 top_px, i32 bottom_px, common::SourcePos where) {
  return common::store(common::anint(wide(common::ck::sub(bottom_px, top_px, where)) / 8.0) + 1.0);
}

// Text row of the Y tick label k, from the row base and k times the pixel step.
inline i32 y_label_row(f32 row_base, i32 k_step_px) {
  return common::trunc_i32(wide(row_base) - wide(k_step_px) / 8.0);
}

}  // namespace vorne::detail
