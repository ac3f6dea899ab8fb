#pragma once
// What every AXSCAL call must give, checked one call at a time, and a sweep
// of random extremes of every magnitude through it: a sample in the normal
// suite, many more under the label `long`.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "common/types.h"
#include "vorne/detail.h"
#include "vorne/vorne.h"

namespace vorne::testing_support {

using common::f32;
using common::f64;
using common::wide;

struct Result {
  f32 amin, amax, tick, smin, smax;
};

inline Result run(f32 amin, f32 amax) {
  Result r{amin, amax, -1, -1, -1};
  AXSCAL(r.amin, r.amax, r.tick, r.smin, r.smax);
  return r;
}

// The limits: every call ends within its walking budget with ends that
// differ, enclose the data to within a tick, and a tick that moves either
// stored end.
inline void expect_sound(f32 amin, f32 amax) {
  SCOPED_TRACE(testing::Message() << std::hexfloat << amin << " .. " << amax);
  const std::int64_t before = detail::axscal_walk_steps();
  const Result r = run(amin, amax);
  EXPECT_LE(detail::axscal_walk_steps() - before, 3 * std::int64_t{detail::kWalkBudget});
  ASSERT_TRUE(std::isfinite(r.smin) && std::isfinite(r.smax) && std::isfinite(r.tick));
  EXPECT_LT(r.smin, r.smax);
  EXPECT_GT(r.tick, 0.0f);
  EXPECT_NE(common::store(wide(r.smin) + wide(r.tick)), r.smin);
  EXPECT_NE(common::store(wide(r.smax) - wide(r.tick)), r.smax);
  const f64 span = wide(r.amax) - wide(r.amin);
  if (std::fabs(span) >= 1.0e-5 && std::isfinite(span)) {
    // Within a tick of the data, allowing for the three-decimal rounding.
    EXPECT_LE(wide(r.smin), wide(r.amin) + 0.0005 + 1e-6 * std::fabs(wide(r.amin)));
    EXPECT_GE(wide(r.smax), wide(r.amax) - wide(r.tick) - 0.0005);
  }
}

// A sampled sweep over random extremes of every magnitude.
inline void sweep(int count, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> exponent(-30, 38);
  std::uniform_real_distribution<f64> mantissa(-10.0, 10.0);
  for (int i = 0; i < count; ++i) {
    const f32 a = common::store(mantissa(gen) * std::pow(10.0, exponent(gen)));
    const f32 width = common::store(std::fabs(mantissa(gen)) * std::pow(10.0, exponent(gen)));
    const f32 b = common::store(wide(a) + wide(width));
    if (!std::isfinite(b)) continue;
    expect_sound(a, b);
    if (testing::Test::HasFailure()) return;
  }
}

}  // namespace vorne::testing_support
