#include "kavrin/kavrin.h"

#include <array>
#include <cmath>
#include <string_view>

#include "common/checked.h"
#include "common/numeric.h"
#include "common/source.h"

namespace kavrin {
namespace {

using common::f64;
using common::here;
using common::SourcePos;
using common::u32;
using common::wide;
using video::KeepZeros;

constexpr std::string_view kModule = "kavrin";

// Below this magnitude a number is written as a lone 0; it is also the
// half-width of the windows around the powers of ten.
const f32 kZeroThreshold = 1.0E-6F;
const f32 kOne = 1.0F;
const i32 kDigitBudget = 4;
const i32 kBase = 10;

// The powers of ten whose neighbourhoods get their zero count fixed, with the
// zero count each one gets.
struct PowerFix {
  f32 power;
  i32 zeros;
};
const std::array<PowerFix, 5> kPowerFixes{{
    {0.1F, 0},
    {0.01F, 1},
    {0.001F, 2},
    {0.0001F, 3},
    {0.00001F, 4},
}};

// The integer part of a magnitude of 65536 or more does not fit the 16 bits
// WRINT takes, nor always the 32 bits of I. It is kept exactly, as base-10000
// groups (least significant first), and written group by group. The largest
// float is below 2^128 < 10^39, so ten groups of four digits hold it.
constexpr i32 kGroupBase = 10000;
constexpr i32 kGroupDigits = 4;
constexpr std::size_t kGroups = 10;
using Groups = std::array<i32, kGroups>;

// Integer part of a float of 65536 or more, exactly, from its bit pattern:
// the 24-bit significand shifted by the exponent.
Groups integer_part_groups(f32 magnitude) {
  const u32 b = common::bits(magnitude);
  const i32 exponent = static_cast<i32>((b >> 23) & 0xFFu) - 150;
  const u32 significand = (b & 0x7FFFFFu) | 0x800000u;
  Groups g{};
  // Below 2^24 the float may carry a fraction; shifting it out truncates.
  u32 whole = exponent < 0 ? significand >> -exponent : significand;
  for (std::size_t i = 0; whole != 0; ++i) {
    g[i] = static_cast<i32>(whole % kGroupBase);
    whole /= kGroupBase;
  }
  // Each doubling keeps every group below 10000: 2 * 9999 + 1 < 2 * 10000.
  for (i32 n = 0; n < exponent; ++n) {
    i32 carry = 0;
    for (i32& group : g) {
      const i32 twice = 2 * group + carry;
      group = twice % kGroupBase;
      carry = twice / kGroupBase;
    }
  }
  return g;
}

i32 decimal_digits(i32 v) {
  i32 n = 1;
  while (v >= kBase) {
    v /= kBase;
    ++n;
  }
  return n;
}

// None of the integer arithmetic can overflow for any finite argument
// (|Z| <= 7, |D| <= 39, K <= 9), and the other arguments never get here;
// the checks stay where the arithmetic is all the same. Both builds check:
// a check that cannot fire cannot tell them apart.
namespace ck = common::ck;

// Everything the text is made of, decided before the first character goes
// out, so that a fraction rounding up to a whole unit can still change the
// integer part or the leading zeros.
struct Layout {
  bool negative = false;
  enum class Whole { none, small, large } whole = Whole::none;
  i32 I = 0;     // integer part when small (1 ... 10000)
  Groups big{};  // integer part when large (65536 and up)
  i32 Z = 0;     // zeros between the point and the field
  i32 W = 0;     // width of the field
  i32 F = 0;     // the field's value; 0 is written as a single 0
};

Layout lay_out(f32 A, bool negative, const Profile& profile) {
  Layout t;
  t.negative = negative;
  // A >= 1.0E-6, so the logarithm is finite and in (-6.01, 38.6).
  const f64 log_a = std::log10(wide(A));

  if (A < kOne) {
    t.Z = ck::neg(common::trunc_i32(log_a), here(kModule));
    if (profile.power_of_ten_fix) {
      // A and the power lie within 2^-20 ... 2^0 and have 24-bit significands,
      // so their difference needs at most 44 bits: exact in double.
      for (const PowerFix& fix : kPowerFixes) {
        if (std::fabs(wide(A) - wide(fix.power)) < wide(kZeroThreshold)) t.Z = fix.zeros;
      }
    }
  }

  f32 R = 0.0F;
  if (A >= 65536.0F) {
    t.whole = Layout::Whole::large;
    t.big = integer_part_groups(A);
    // From 10000 up no decimal place is left (P is 0): the digit after the
    // point is 0 and the fraction is not needed.
  } else {
    t.I = common::trunc_i32(wide(A));
    if (t.I != 0) t.whole = Layout::Whole::small;
    // Both are below 2^16 and I is A without its fraction bits: exact.
    R = A - static_cast<f32>(t.I);
  }

  const i32 D = common::trunc_i32(log_a + 1.0);
  const i32 K = ck::sub(kDigitBudget, D, here(kModule));
  // An integer power with a negative exponent is 0.
  i32 P = 0;
  if (K >= 0) {
    P = 1;
    for (i32 n = 0; n < K; ++n) P = ck::mul(P, kBase, here(kModule));
  }

  // P = 2^K * 5^K with K <= 9 and 5^9 < 2^21, and R has at most 24
  // significant bits, so P * R has at most 45 and double forms it exactly.
  const f64 product = wide(P) * wide(R);
  t.F = profile.round_fraction ? common::nint_i32(wide(common::store(product)))
                               : common::trunc_i32(product);
  t.W = ck::sub(K, t.Z, here(kModule));

  // Rounding can carry out of the field: F = 10^W means the fraction is a
  // whole unit of the next place up. Write the correctly rounded value in the
  // usual style instead of an overlong field: 1.99999 -> 2.0, 0.99999 -> 1.0,
  // 0.09996 -> .1, 1.0E-6 -> .000001. F never exceeds 10^W (P * R is at most
  // 10^W), and truncation never gets there.
  if (t.F != 0 && t.W >= 0 && t.W <= 9) {
    i32 limit = 1;
    for (i32 n = 0; n < t.W; ++n) limit *= kBase;
    if (t.F >= limit) {
      if (t.whole == Layout::Whole::small) {
        // I + 1 is at most 10000: from 10000 up there is no field to carry from.
        t.I = ck::add(t.I, 1, here(kModule));
        t.F = 0;
      } else if (t.Z == 0) {
        t.whole = Layout::Whole::small;
        t.I = 1;
        t.F = 0;
      } else {
        t.Z = ck::sub(t.Z, 1, here(kModule));
        t.W = 1;
        t.F = 1;
      }
    }
  }
  return t;
}

}  // namespace

void Kavrin::KAVRIN(const f32& x) {
  // One-character texts, handed over by address as WRSTR wants them.
  static const char kMinus = '-';
  static const char kPoint = '.';
  static const i32 kCount = 1;
  const char* const minus = &kMinus;
  const char* const point = &kPoint;
  const i32 zero = 0;

  const auto write_digits = [&](i32 v, KeepZeros keep) { video_.WRINT(v, keep); };

  const f32 A = std::fabs(x);
  if (!std::isfinite(A)) {
    // Never produced from data by the plot package, but a caller may hand one
    // over: a short word rather than digits of garbage.
    if (std::isnan(A)) {
      static const char kNan[] = "NAN";
      const char* const text = kNan;
      video_.WRSTR(text, 3);
    } else {
      static const char kInf[] = "INF";
      const char* const text = kInf;
      if (x < 0.0F) video_.WRSTR(minus, kCount);
      video_.WRSTR(text, 3);
    }
    return;
  }
  // Negative zero and tiny negatives are a plain 0, with no sign.
  if (wide(A) < wide(kZeroThreshold)) {
    write_digits(zero, KeepZeros::no);
    return;
  }

  const Layout t = lay_out(A, x < 0.0F, profile_);

  if (t.negative) video_.WRSTR(minus, kCount);
  switch (t.whole) {
    case Layout::Whole::none: break;
    case Layout::Whole::small:
      write_digits(t.I, KeepZeros::yes);  // inner and trailing zeros show: 100
      break;
    case Layout::Whole::large: {
      std::size_t top = kGroups - 1;
      while (t.big[top] == 0) --top;  // the integer part is at least 65536
      write_digits(t.big[top], KeepZeros::yes);
      // Lower groups are padded to four digits; WRINT never pads by itself.
      for (std::size_t i = top; i-- > 0;) {
        const i32 group = t.big[i];
        const i32 pad = group == 0 ? kGroupDigits : kGroupDigits - decimal_digits(group);
        for (i32 n = 0; n < pad; ++n) write_digits(zero, KeepZeros::yes);
        if (group != 0) write_digits(group, KeepZeros::yes);
      }
      break;
    }
  }
  video_.WRSTR(point, kCount);
  for (i32 n = 0; n < t.Z; ++n) write_digits(zero, KeepZeros::yes);
  if (t.F == 0) {
    write_digits(zero, KeepZeros::no);
  } else {
    for (i32 n = decimal_digits(t.F); n < t.W; ++n) write_digits(zero, KeepZeros::yes);
    write_digits(t.F, KeepZeros::no);  // drops the field's trailing zeros
  }
}

}  // namespace kavrin
