#include "console/number.h"

#include <charconv>
#include <cmath>
#include <string>

#include "common/fatal.h"

namespace console {

using common::f32;
using common::f64;
using common::i32;
using common::i64;
using common::u64;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

NumberResult error(i32 number) { return NumberResult{0.0, number}; }

}  // namespace

NumberResult parse_number(std::string_view text, i32 implied) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  // 10^18 - 1 < 2^63, so 18 significant digits fit the mantissa exactly.
  constexpr int kMaxDigits = 18;
  u64 mantissa = 0;
  int significant = 0;
  i64 scale = 0;  // power of ten the mantissa is to be multiplied by
  bool point = false;
  bool any_digit = false;
  for (; i < n; ++i) {
    const char c = text[i];
    if (is_digit(c)) {
      any_digit = true;
      if (mantissa == 0 && c == '0') {
        if (point) --scale;
      } else if (significant < kMaxDigits) {
        mantissa = mantissa * 10 + static_cast<u64>(c - '0');
        ++significant;
        if (point) --scale;
      } else if (!point) {
        ++scale;  // dropped integer digits still count towards the magnitude
      }
    } else if (c == '.') {
      if (point) return error(any_digit ? common::err::F6103 : common::err::F6102);
      point = true;
    } else {
      break;
    }
  }

  i64 exponent = 0;
  if (i < n) {
    const char c = text[i];
    const bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd';
    if (!letter && c != '+' && c != '-') return error(common::err::F6103);
    if (letter) ++i;
    bool exponent_negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      exponent_negative = text[i] == '-';
      ++i;
    }
    bool exponent_digit = false;
    for (; i < n && is_digit(text[i]); ++i) {
      exponent_digit = true;
      // Saturates far beyond any exponent that can give a finite real, so a
      // billion-digit exponent neither overflows nor changes the outcome.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (!exponent_digit || i < n) return error(common::err::F6103);
    if (exponent_negative) exponent = -exponent;
  }

  if (!any_digit || mantissa == 0) return NumberResult{0.0, 0};

  const i64 power = scale + exponent - (point ? 0 : implied);
  // The value lies in [10^(power + significant - 1), 10^(power + significant)).
  const i64 magnitude = power + significant;
  if (magnitude > 40) return error(common::err::F6104);
  if (magnitude < -400) return NumberResult{0.0, 0};

  // The decimal text "<mantissa>e<power>" converted once, correctly rounded.
  char buffer[64];
  char* end = std::to_chars(buffer, buffer + 32, mantissa).ptr;
  *end++ = 'e';
  end = std::to_chars(end, buffer + sizeof buffer, power).ptr;
  f64 value = 0.0;
  const auto [ptr, ec] = std::from_chars(buffer, end, value);
  if (ec != std::errc{} || ptr != end) value = 0.0;  // only an underflow can land here
  if (value > kLargestReal) return error(common::err::F6104);
  if (value == 0.0) return NumberResult{0.0, 0};
  return NumberResult{negative ? -value : value, 0};
}

f32 store_number(f64 value) {
  const f32 stored = common::store(value);
  return stored == 0.0f ? 0.0f : stored;
}

}  // namespace console
