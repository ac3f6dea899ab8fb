#pragma once
// The conversions from reals to whole numbers that the system uses: truncation
// toward zero, nearest whole number (halves away from zero, kept real) and
// nearest integer. They are total: NaN, infinities and magnitudes beyond 32
// bits are decided here, once, instead of being left to undefined behaviour.
//
// Decision: a value beyond the 32-bit range saturates to the nearest end of
// the range, and NaN gives 0. `fits_i32` tells a caller that must report or
// avoid the out-of-range case before converting.

#include <cmath>

#include "common/types.h"

namespace common {

// True when truncation toward zero of x is a 32-bit integer.
constexpr bool fits_i32(f64 x) {
  // -2^31 - 1 < x < 2^31 keeps trunc(x) within [-2^31, 2^31 - 1].
  return x > -2147483649.0 && x < 2147483648.0;
}

inline i32 trunc_i32(f64 x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483648.0) return std::numeric_limits<i32>::max();
  if (x <= -2147483649.0) return std::numeric_limits<i32>::min();
  return static_cast<i32>(x);  // truncates toward zero, in range here
}

// Nearest whole number, halves away from zero, as a real (ANINT).
inline f64 anint(f64 x) { return std::round(x); }

// Nearest integer, halves away from zero (NINT); saturating like trunc_i32.
inline i32 nint_i32(f64 x) { return trunc_i32(std::round(x)); }

// 10 raised to an integer power, in double, as the system's power of ten.
inline f64 pow10(i32 k) { return std::pow(10.0, static_cast<f64>(k)); }

}  // namespace common
