#pragma once
// The property every written number must have, checked for one bit pattern
// at a time in both builds: the call returns, the text is well formed and no
// longer than the documented bound, the cursor ends just after it, and the
// text reads back as the value to within the build's precision.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/fatal.h"
#include "common/types.h"
#include "demo/profiles.h"
#include "kavrin/kavrin.h"
#include "tests/support/recording_bios.h"

namespace kavrin_sweep {

using common::f32;
using common::f64;
using common::u32;
using common::u64;

// A sign, 39 digits of the largest float, the point and a 0.
inline constexpr std::size_t kLongestText = 42;
// Below 65536: "-.000000999" and "-65535.0" are the longest kinds.
inline constexpr std::size_t kLongestBelow65536 = 11;

struct Failure {
  u32 bits;
  std::string build;
  std::string text;
  std::string why;
};

class Checker {
 public:
  Checker() = default;
  // The video primitives hold on to this checker's own recorder.
  Checker(const Checker&) = delete;
  Checker& operator=(const Checker&) = delete;

  // Checks one bit pattern in both builds; non-finite patterns are skipped.
  void check(u32 pattern) {
    const f32 x = common::from_bits(pattern);
    if (!std::isfinite(x)) return;
    ++checked_;
    check_build(pattern, x, rounding_, "wabrin", true);
    check_build(pattern, x, truncating_, "wabrin1", false);
  }

  u64 checked() const { return checked_; }
  const std::vector<Failure>& failures() const { return failures_; }
  u64 failure_count() const { return failure_count_; }

 private:
  void fail(u32 pattern, const char* build, const std::string& text, const char* why) {
    ++failure_count_;
    if (failures_.size() < 20) failures_.push_back({pattern, build, text, why});
  }

  void check_build(u32 pattern, f32 x, kavrin::Kavrin& writer, const char* build, bool rounds) {
    bios_.clear_requests();
    video_.SETCUR(0, 0);
    try {
      writer.KAVRIN(x);
    } catch (const common::FatalError&) {
      fail(pattern, build, "", "ended the program");
      return;
    }
    const std::string text = bios_.chars();
    const f64 a = std::fabs(common::wide(x));
    const char* why = judge(text, x, a, rounds);
    if (why == nullptr && (bios_.cursor().row != 0 || bios_.cursor().column != text.size()))
      why = "cursor not just after the text";
    if (why == nullptr && !bios_.stdout_bytes().empty()) why = "line break";
    if (why != nullptr) fail(pattern, build, text, why);
  }

  static const char* judge(const std::string& text, f32 x, f64 a, bool rounds) {
    if (text.size() > kLongestText) return "too long";
    if (a < 65536.0 && text.size() > kLongestBelow65536) return "too long below 65536";
    if (a < common::wide(1.0E-6F)) return text == "0" ? nullptr : "not 0 below the threshold";

    // -?( .digits | [1-9]digits* . digits ), the digits after the point
    // either a lone 0 or ending in a nonzero digit.
    std::size_t at = 0;
    if (x < 0.0F) {
      if (text.empty() || text[0] != '-') return "sign missing";
      at = 1;
    }
    const std::size_t point = text.find('.', at);
    if (point == std::string::npos) return "no point";
    const std::string whole = text.substr(at, point - at);
    const std::string fraction = text.substr(point + 1);
    const auto digits = [](const std::string& s) {
      return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(whole) || !digits(fraction) || fraction.empty()) return "malformed";
    if (!whole.empty() && whole[0] == '0') return "leading zero";
    if (fraction != "0" && fraction.back() == '0') return "trailing zero after the point";
    if ((a < 1.0) != whole.empty() && !(rounds && a < 1.0 && whole == "1" && fraction == "0"))
      return "integer part does not match the magnitude";

    const f64 v = std::strtod(text.c_str() + at, nullptr);
    const f64 error = std::fabs(v - a);
    if (a >= 10000.0 && fraction != "0") return "a digit after the point from 10000 up";
    if (a >= 65536.0) return v == std::trunc(a) ? nullptr : "integer part not exact";
    if (a >= 10000.0) return error < 1.0 ? nullptr : "integer part off";
    // Four significant digits from 0.1 up, three after the leading zeros
    // below; the step of the last place is at most this share of the value.
    const f64 step = a * (a < 0.1 ? 1e-2 : 1e-3);
    if (rounds) {
      // Half a step, and a little for the single-precision scaled fraction.
      return error <= 0.5005 * step ? nullptr : "not rounded to the last place";
    }
    if (v > a) return "truncation rounded up";
    return error < step ? nullptr : "not truncated to the last place";
  }

  test_support::RecordingBios bios_{test_support::StdoutIs::console};
  video::Video video_{bios_};
  kavrin::Kavrin rounding_{demo::kWabrin.number, video_};
  kavrin::Kavrin truncating_{demo::kWabrin1.number, video_};
  u64 checked_ = 0;
  u64 failure_count_ = 0;
  std::vector<Failure> failures_;
};

// Runs `visit(checker, i)` for i in [0, count) on every core and merges the
// checkers' results.
struct Totals {
  u64 checked = 0;
  u64 failure_count = 0;
  std::vector<Failure> failures;
};

template <typename Visit>
Totals run_parallel(u64 count, Visit visit) {
  const u64 threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<Checker> checkers(threads);
  std::vector<std::thread> pool;
  for (u64 t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      for (u64 i = t; i < count; i += threads) visit(checkers[t], i);
    });
  }
  for (std::thread& th : pool) th.join();
  Totals totals;
  for (const Checker& c : checkers) {
    totals.checked += c.checked();
    totals.failure_count += c.failure_count();
    for (const Failure& f : c.failures())
      if (totals.failures.size() < 20) totals.failures.push_back(f);
  }
  return totals;
}

}  // namespace kavrin_sweep
