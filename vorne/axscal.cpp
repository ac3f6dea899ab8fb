// AXSCAL: the automatic axis of one data range. Every named value is stored
// in single precision; the expressions that produce it are evaluated in
// double from the stored operands, so each `store` below is one assignment.

#include <cmath>
#include <limits>
#include <utility>

#include "common/numeric.h"
#include "vorne/detail.h"
#include "vorne/vorne.h"

namespace vorne {

using common::anint;
using common::f64;
using common::nint_i32;
using common::pow10;
using common::store;
using common::trunc_i32;
using common::wide;

namespace {

constexpr f32 kSmallestSpan = 1.0E-5f;
constexpr f32 kNearZero = 1.0E-6f;

// The ends of a span too small to scale; they do not depend on the data.
void vanishing(f32& TICK, f32& SMIN, f32& SMAX) {
  SMAX = 0.01f;
  SMIN = -0.01f;
  TICK = 0.005f;
}

// The signed power of ten nearest an end, or 0 for an end at zero.
f32 seed(f32 end) {
  if (wide(std::fabs(end)) - wide(kNearZero) <= 0.0) return 0.0f;
  const f32 ELOG = store(std::log10(wide(std::fabs(end))));
  const f32 SEED = store(pow10(nint_i32(wide(ELOG))));
  return std::copysign(SEED, end);
}

// Half or a tenth of the power of ten at or below the span, rounded to four
// decimals.
f32 tick_for(f64 range) {
  const f32 ELOG = store(std::log10(range));
  const common::i32 whole = trunc_i32(wide(ELOG));
  const f32 POW = store(pow10(whole));
  const f32 FRAC = store(wide(ELOG) - wide(whole));
  if (FRAC > 0.0f) return store(anint(wide(POW) * 5000.0) / 10000.0);
  return store(anint(wide(POW) * 1000.0) / 10000.0);
}

f32 round3(f32 end) { return store(anint(wide(end) * 1000.0) / 1000.0); }

// One walk of an end by whole ticks while `more` holds. It gives up (false)
// when a step leaves the stored end where it was, which happens once the
// tick is below half the spacing of single-precision values at the end, or
// when the budget runs out. The data tables need a handful of steps; the
// budget is there for seeds that lie many ticks from the data.
thread_local std::int64_t walk_steps = 0;

template <class More>
bool walk(f32& end, f32 step, More more) {
  for (int taken = 0; more(end); ++taken) {
    const f32 next = store(wide(end) + wide(step));
    if (next == end || taken == detail::kWalkBudget) return false;
    end = next;
    ++walk_steps;
  }
  return true;
}

}  // namespace

namespace detail {

std::int64_t axscal_walk_steps() { return walk_steps; }

// When the walk cannot work (a tick of 0, a tick that cannot move an end,
// too many steps) or its rounded ends coincide, the axis is laid out here
// instead, directly in double. The tick stays as given unless it is finer
// than the three decimals the ends keep or than single precision can show
// at the data; then it becomes the next power of ten above that limit. The
// ends are the nearest multiples of the tick around the data, so they
// differ by at least one tick and the tick moves either stored end.
AxisScale fallback_axis(f32 lo, f32 hi, f32 tick) {
  const f64 top = std::fmax(std::fabs(wide(lo)), std::fabs(wide(hi)));
  // Spacing of single-precision values at `top`: 2^(e - 23) for top in [2^e, 2^(e+1)).
  const f64 spacing = std::ldexp(1.0, std::ilogb(std::fmax(top, 1e-30)) - 23);
  const f64 finest = std::fmax(0.001, 2.0 * spacing);
  f64 step = std::isfinite(wide(tick)) ? wide(tick) : 0.0;
  if (step < finest) step = pow10(trunc_i32(std::ceil(std::log10(finest))));
  f64 low = std::floor(wide(lo) / step) * step;
  f64 high = std::ceil(wide(hi) / step) * step;
  if (high <= low) high = low + step;
  // Multiples beyond the largest single-precision value would store as
  // infinities; the data themselves are finite, so the clamped ends still
  // enclose them.
  constexpr f64 kLargest = wide(std::numeric_limits<f32>::max());
  low = std::fmax(low, -kLargest);
  high = std::fmin(high, kLargest);
  return AxisScale{.tick = store(step),
                   .low = store(anint(low * 1000.0) / 1000.0),
                   .high = store(anint(high * 1000.0) / 1000.0)};
}

}  // namespace detail

void AXSCAL(f32& AMIN, f32& AMAX, f32& TICK, f32& SMIN, f32& SMAX) {
  f32 RANGE = store(wide(AMAX) - wide(AMIN));
  if (std::fabs(RANGE) < kSmallestSpan) return vanishing(TICK, SMIN, SMAX);
  if (RANGE < 0.0f) {
    std::swap(AMIN, AMAX);
    RANGE = -RANGE;
  }
  // An end that is not a number, or an infinite one, cannot be enclosed by
  // axis ends: such an axis gets the fixed ends above.
  if (!std::isfinite(AMIN) || !std::isfinite(AMAX)) return vanishing(TICK, SMIN, SMAX);
  // A span beyond single precision (data near both ends of the range, or
  // the untouched scan start of an empty data set) is laid out from its
  // double-precision width, since the stored one is infinite.
  if (!std::isfinite(RANGE)) {
    const detail::AxisScale axis =
        detail::fallback_axis(AMIN, AMAX, tick_for(wide(AMAX) - wide(AMIN)));
    TICK = axis.tick;
    SMIN = axis.low;
    SMAX = axis.high;
    return;
  }

  TICK = tick_for(wide(RANGE));

  SMIN = seed(AMIN);
  SMAX = seed(AMAX);

  const f32 lo = AMIN;
  const f32 hi = AMAX;
  const f32 step = TICK;
  const auto use_fallback = [&] {
    const detail::AxisScale axis = detail::fallback_axis(lo, hi, step);
    TICK = axis.tick;
    SMIN = axis.low;
    SMAX = axis.high;
  };
  if (!(TICK > 0.0f)) return use_fallback();

  // The low end goes one tick below the data minimum itself (at most once),
  // then up while it lies more than a tick below it.
  if (SMIN > AMIN) SMIN = store(wide(AMIN) - wide(TICK));
  const bool low_ok =
      walk(SMIN, TICK, [&](f32 s) { return std::fabs(wide(lo) - wide(s)) > wide(step); });
  const bool high_ok =
      low_ok && walk(SMAX, TICK, [&](f32 s) { return s < hi; }) &&
      walk(SMAX, -TICK, [&](f32 s) { return std::fabs(wide(s) - wide(hi)) >= wide(step); });
  if (!high_ok) return use_fallback();

  SMAX = round3(SMAX);
  SMIN = round3(SMIN);
  if (!(SMIN < SMAX)) return use_fallback();
}

}  // namespace vorne
