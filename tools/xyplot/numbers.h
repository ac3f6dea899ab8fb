#pragma once
// Reading one number of a data file: the scanner the readers share. A value
// is a decimal number, correctly rounded to the type asked for, with an
// optional '+' that the converter itself would not take.

#include <fast_float/fast_float.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>

#include "common/types.h"

namespace xyplot::detail {

constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

inline const char* skip_blanks(const char* p, const char* end) {
  while (p != end && is_blank(*p)) ++p;
  return p;
}

enum class Scan { number, nan, fault };

template <typename T>
struct Scanned {
  Scan kind = Scan::fault;
  const char* end = nullptr;  // just after the text taken
  T value = 0;
  std::string_view reason;  // static text of a fault
};

inline constexpr std::string_view kExpectedNumber = "expected a number";
inline constexpr std::string_view kNotFinite = "not a finite number";
inline constexpr std::string_view kBeyondSingle = "number beyond the single-precision range";
inline constexpr std::string_view kBeyondDouble = "number beyond the double-precision range";

// Eight characters at once, as one little-endian word.
inline std::uint64_t load8(const char* p) {
  std::uint64_t w = 0;
  std::memcpy(&w, p, 8);
  return w;
}

// How many of the eight characters of w, from the first, are digits, with
// the digits turned into their values. Each byte is tested alone: x & 0x7F
// plus 0x76 stays below 0x100, so no carry reaches the next byte, and its
// top bit is set exactly when the byte is 10 or more.
inline int digit_run(std::uint64_t& w) {
  w ^= 0x3030303030303030u;
  const std::uint64_t big =
      (((w & 0x7F7F7F7F7F7F7F7Fu) + 0x7676767676767676u) | w) & 0x8080808080808080u;
  return big == 0 ? 8 : std::countr_zero(big) / 8;
}

// The value of the first n (1 to 8) digit values of w: shifted up, the
// digits are the last n of eight, after zeros, and three multiplications
// combine pairs, then fours, then the eight.
inline std::uint64_t digits_value(std::uint64_t w, int n) {
  w <<= 8 * (8 - n);
  w = w * 10 + (w >> 8);
  w = (((w & 0x000000FF000000FFu) * 0x000F424000000064u) +
       (((w >> 16) & 0x000000FF000000FFu) * 0x0000271000000001u)) >>
      32;
  return w & 0xFFFFFFFFu;
}

// Digits at p into `mantissa`, eight at a time while the text lasts; a
// digit after eight is looked at alone first, since most runs end there.
inline const char* read_digits(const char* p, const char* end, std::uint64_t& mantissa,
                               int& digits) {
  static constexpr std::uint64_t kScale[] = {1,      10,      100,      1000,     10000,
                                             100000, 1000000, 10000000, 100000000};
  while (end - p >= 8) {
    std::uint64_t w = load8(p);
    const int n = digit_run(w);
    if (n == 0) return p;
    mantissa = mantissa * kScale[n] + digits_value(w, n);
    digits += n;
    p += n;
    if (n < 8 || p == end || !is_digit(*p)) return p;
  }
  for (; p != end && is_digit(*p); ++p) {
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
    ++digits;
  }
  return p;
}

// The usual number quickly: at most 19 digits, and a value that one or two
// operations give exactly or close enough to round correctly. Null for
// anything else, which the full converter then reads.
template <typename T>
const char* quick_decimal(const char* p, const char* end, T& value) {
  // Without a branch: the sign of data is as often one as the other.
  const bool negative = p != end && *p == '-';
  p += negative;
  std::uint64_t mantissa = 0;
  int digits = 0;
  const char* const start = p;
  p = read_digits(p, end, mantissa, digits);
  const bool integer_digits = p != start;
  int scale = 0;  // the power of ten the digits are multiplied by
  if (p != end && *p == '.') {
    const char* const fraction = p + 1;
    p = read_digits(fraction, end, mantissa, digits);
    if (!integer_digits && p == fraction) return nullptr;
    scale = -static_cast<int>(p - fraction);
  } else if (!integer_digits) {
    return nullptr;
  }
  if (digits > 19) return nullptr;  // the mantissa may have wrapped
  if (p != end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    bool minus = false;
    if (q != end && (*q == '+' || *q == '-')) minus = *q++ == '-';
    if (q == end || !is_digit(*q)) return nullptr;  // the converter decides where it ends
    int exponent = 0;
    while (q != end && is_digit(*q)) {
      if (exponent < 10000) exponent = exponent * 10 + (*q - '0');
      ++q;
    }
    scale += minus ? -exponent : exponent;
    p = q;
  }
  // Powers of ten that double precision holds exactly: 5^22 < 2^53.
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // Their reciprocals, each rounded once.
  static constexpr double kInverses[] = {1e-0,  1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                         1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                         1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};
  if (mantissa == 0) {
    value = negative ? -T{0} : T{0};
    return p;
  }
  if (mantissa > (std::uint64_t{1} << 53) || scale < -22 || scale > 22) return nullptr;
  const double m = static_cast<double>(mantissa);
  if constexpr (sizeof(T) == 8) {
    // Both operands exact, so the one rounding is the correct one.
    const double d = scale < 0 ? m / kPowers[-scale] : m * kPowers[scale];
    value = negative ? -d : d;
    return p;
  } else {
    // A double d near the decimal x rounds to the float x rounds to unless
    // a half-way point between two floats lies between them, or on d. With
    // exact operands d is the nearest double to x, so only d itself can be
    // that point; with the rounded reciprocal, |d - x| < 2 units of d's last
    // place (two roundings of 2^-53 each), so d must stay further than that
    // from every half-way point. The half-way points are the doubles whose
    // 29 bits below a float's 24 are 1 followed by zeros. Subnormal and
    // out-of-range floats go to the converter.
    const bool exact = scale >= 0;
    const double d = exact ? m * kPowers[scale] : m * kInverses[-scale];
    if (d < 0x1p-126 || d > 0x1.fffffep127) return nullptr;
    const auto below = static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(d) & 0x1FFFFFFFu);
    const std::int64_t from_half = below - 0x10000000;
    if (exact ? from_half == 0 : (from_half >= -4 && from_half <= 4)) return nullptr;
    value = static_cast<float>(negative ? -d : d);
    return p;
  }
}

// Scans the number at p. A NaN text ("nan", "-nan", any case) comes back
// as Scan::nan for the caller to take as a missing value or refuse; an
// infinity, or a number whose magnitude the type cannot hold, is a fault. A
// magnitude too small for the type becomes a zero of its sign, as correct
// rounding makes it.
template <typename T>
Scanned<T> scan_number(const char* p, const char* end) {
  if (p != end && *p == '+') {
    ++p;
    if (p == end || *p == '+' || *p == '-') return {Scan::fault, nullptr, 0, kExpectedNumber};
  }
  T value = 0;
  if (const char* const quick = quick_decimal(p, end, value))
    return {Scan::number, quick, value, {}};
  const auto [stop, ec] = fast_float::from_chars(p, end, value);
  if (ec != std::errc()) return {Scan::fault, nullptr, 0, kExpectedNumber};
  if (std::isfinite(value)) return {Scan::number, stop, value, {}};
  // The converter takes "nan" and "inf" as text, and gives an infinity for
  // a magnitude it cannot hold: the first letter tells them apart.
  const char lead = *p == '-' ? p[1] : *p;
  if (lead == 'n' || lead == 'N') return {Scan::nan, stop, value, {}};
  if (lead == 'i' || lead == 'I') return {Scan::fault, nullptr, 0, kNotFinite};
  return {Scan::fault, nullptr, 0, sizeof(T) == 4 ? kBeyondSingle : kBeyondDouble};
}

}  // namespace xyplot::detail
