/*
 * Ordinary ranges are run through the axis scaling and their two ends and tick compared exactly
 * with tables, while extreme ranges and a sampled sweep go to shared soundness helpers that need
 * no expected axis. The result of a run also carries the data extremes as the call left them,
 * which is how the swapping of reversed input is observed. Each table row is traced with its
 * input, or with the reason for the row, so a failure can be tied to it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <random>

#include "common/types.h"
#include "tests/unit/vorne_axscal_sweep.h"
#include "vorne/detail.h"
#include "vorne/vorne.h"

namespace vorne {
namespace {

using common::bits;
using common::f64;
using common::from_bits;
using common::wide;
using testing_support::expect_sound;
using testing_support::Result;
using testing_support::run;
using testing_support::sweep;

// Compares stored values exactly: the results are single-precision values
// rounded from double at known points, so "close" would hide a wrong order
// of operations.
void expect_axis(const Result& r, f32 smin, f32 smax, f32 tick) {
  // The failing value is streamed as well, in the default short form, which is easier to match
  // with the table than the full digits.
  EXPECT_EQ(r.smin, smin) << r.smin;
  EXPECT_EQ(r.smax, smax) << r.smax;
  EXPECT_EQ(r.tick, tick) << r.tick;
}

TEST(Axscal, SampleTable) {
  struct Row {
    f32 amin, amax, smin, smax, tick;
  };
  // Symmetric data need not give a symmetric axis: -2.99964 to 2.99964 yields -3.5 to 3, one extra
  // tick of 0.5 at the low end, while -0.99988 to 0.99988 yields -1 to 1. Rows like these fix the
  // order of the steps, so a tidier looking axis is a failure.
  const Row rows[] = {
      // 100 x DX of the demonstration is 6.2209749; 6.22099 gives the same axis.
      {.amin = 0, .amax = 6.2209749f, .smin = 0, .smax = 6.5f, .tick = 0.5f},
      {.amin = 0, .amax = 6.22099f, .smin = 0, .smax = 6.5f, .tick = 0.5f},
      {.amin = -0.99988f, .amax = 0.99988f, .smin = -1, .smax = 1, .tick = 0.5f},
      {.amin = -2.99964f, .amax = 2.99964f, .smin = -3.5f, .smax = 3, .tick = 0.5f},
      {.amin = -6.99915f, .amax = 6.99915f, .smin = -10, .smax = 10, .tick = 5},
      {.amin = -0.29996f, .amax = 0.29996f, .smin = -0.4f, .smax = 0.3f, .tick = 0.1f},
      {.amin = 0.4f, .amax = 3.7f, .smin = -0.1f, .smax = 4, .tick = 0.5f},
      {.amin = -100, .amax = 0.05f, .smin = -100, .smax = 0.1f, .tick = 50},
      {.amin = 5, .amax = 5, .smin = -0.01f, .smax = 0.01f, .tick = 0.005f},
      // Spans at and next to powers of ten.
      {.amin = 0, .amax = 1000, .smin = 0, .smax = 1000, .tick = 100},
      {.amin = 0, .amax = 999, .smin = 0, .smax = 1000, .tick = 50},
      {.amin = 0, .amax = 0.1f, .smin = 0, .smax = 0.1f, .tick = 0.01f},
      {.amin = 0, .amax = 0.1000001f, .smin = 0, .smax = 0.2f, .tick = 0.1f},
      {.amin = 0, .amax = 10, .smin = 0, .smax = 10, .tick = 1},
      {.amin = 0, .amax = 150, .smin = 0, .smax = 150, .tick = 50},
      {.amin = 0, .amax = 0.9f, .smin = 0, .smax = 0.9f, .tick = 0.1f},
      {.amin = 0, .amax = 0.05f, .smin = 0, .smax = 0.05f, .tick = 0.01f},
      // A low end set one tick below the data minimum, then rounded.
      {.amin = -2.29972f, .amax = 2.29972f, .smin = -2.8f, .smax = 2.5f, .tick = 0.5f},
      // Ends within 1.0E-6 of zero seed at zero.
      {.amin = 0.0000005f, .amax = 6.2209749f, .smin = 0, .smax = 6.5f, .tick = 0.5f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.amin << " .. " << row.amax);
    expect_axis(run(row.amin, row.amax), row.smin, row.smax, row.tick);
  }
}

TEST(Axscal, VanishingSpanIgnoresWhereTheDataLie) {
  struct Row {
    f32 amin, amax;
  };
  // The two extremes in a row differ by less than 1.0E-5, in either order, and the axis is the
  // same fixed one from 0 up to 3.0E38.
  for (const Row& row : {Row{0, 0}, Row{5, 5}, Row{1, 1.000009f}, Row{-1.0e6f, -1.0e6f},
                         Row{3.0e38f, 3.0e38f}, Row{0.000009f, 0}}) {
    SCOPED_TRACE(testing::Message() << row.amin << " .. " << row.amax);
    expect_axis(run(row.amin, row.amax), -0.01f, 0.01f, 0.005f);
  }
}

TEST(Axscal, ReversedExtremesAreSwappedInTheCallersVariables) {
  const Result r = run(0.29996f, -0.29996f);
  // The extremes are read back after the call, so they show the exchange itself and not just an
  // axis that happens to be right.
  EXPECT_EQ(r.amin, -0.29996f);
  EXPECT_EQ(r.amax, 0.29996f);
  expect_axis(r, -0.4f, 0.3f, 0.1f);
  // A vanishing span is not swapped.
  const Result v = run(5.000001f, 5.0f);
  // The extremes differ by about 1.0E-6 and are in the wrong order, yet the larger one stays
  // first.
  EXPECT_EQ(v.amin, 5.000001f);
}

TEST(Axscal, LimitsAlwaysReturnDistinctEnds) {
  struct Row {
    f32 amin, amax;
    const char* why;
  };
  const f32 big = std::numeric_limits<f32>::max();
  // Several rows rest on the spacing of single-precision values. Near 1.0E7 neighbours are 1
  // apart, so adding 0.1 rounds back to the same number, and the span from -big to big overflows
  // to infinity unless it is held in a wider type.
  const Row rows[] = {
      {0.00001f, 0.00005f, "span below 1.0E-4: the tick rounds to 0"},
      {5.00001f, 5.00006f, "tick of 0 away from zero"},
      {0.0001f, 0.0004f, "rounded ends coincide at 0"},
      {1.0e7f, 1.0e7f + 1.0f, "a tick of 0.1 cannot move an end near 1.0E7"},
      {3.1e6f, 3.1e6f + 20.0f, "seed 1.0E6 is 420000 ticks below the data"},
      {3.2e9f, 3.2e9f + 1000.0f, "seed far below, tick below the spacing"},
      {-3.2e9f, -3.2e9f + 1000.0f, "the same below zero"},
      {big * 0.999999f, big, "ends next to the largest value"},
      {-big, -big * 0.999999f, "and next to the most negative one"},
      {-big, big, "a span beyond single precision"},
      {1.70142e38f, -1.70142e38f, "the untouched scan start of an empty data set"},
      {0.0f, std::numeric_limits<f32>::infinity(), "an infinite end"},
      {std::numeric_limits<f32>::quiet_NaN(), 1.0f, "an end that is not a number"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // No axis is listed for these rows; they are judged by the shared soundness check alone.
    expect_sound(row.amin, row.amax);
  }
}

TEST(Axscal, SampledSweepStaysSound) { sweep(2000, 1); }

}  // namespace
}  // namespace vorne
