#pragma once
// Fixed-width types of the system and the two conversions between its stored
// reals and the wider type every expression is evaluated in. `wide` widens a
// stored single-precision value exactly; `store` rounds an intermediate to
// single precision once, the way an assignment to a stored real does.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace common {

using i8 = std::int8_t;
using u8 = std::uint8_t;
using u16 = std::uint16_t;
using i32 = std::int32_t;
using u32 = std::uint32_t;
using i64 = std::int64_t;
using u64 = std::uint64_t;
using f32 = float;
using f64 = double;

static_assert(std::numeric_limits<f32>::is_iec559 && sizeof(f32) == 4);
static_assert(std::numeric_limits<f64>::is_iec559 && sizeof(f64) == 8);

// Exact: every single-precision value is a double-precision value.
constexpr f64 wide(f32 x) { return static_cast<f64>(x); }
constexpr f64 wide(i32 x) { return static_cast<f64>(x); }

// Rounds to the nearest single-precision value, ties to even, as the hardware
// does. A magnitude that rounds past the largest finite value becomes an
// infinity; converting it with a plain cast would be undefined behaviour.
inline f32 store(f64 x) {
  // 2^128 - 2^103 is the midpoint between the largest float and 2^128: at and
  // above it IEEE rounding gives infinity.
  constexpr f64 kOverflow = 3.4028235677973366e38;
  if (std::isnan(x)) return std::numeric_limits<f32>::quiet_NaN();
  if (x >= kOverflow) return std::numeric_limits<f32>::infinity();
  if (x <= -kOverflow) return -std::numeric_limits<f32>::infinity();
  return static_cast<f32>(x);
}

// Bit pattern of a stored real, and back.
constexpr u32 bits(f32 x) { return std::bit_cast<u32>(x); }
constexpr f32 from_bits(u32 b) { return std::bit_cast<f32>(b); }

}  // namespace common
