#pragma once
// Reading one number of a data file: the scanner the readers share. A value
// is a decimal number, correctly rounded to the type asked for, with an
// optional '+' that the converter itself would not take.

#include <fast_float/fast_float.h>

#include <cmath>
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
