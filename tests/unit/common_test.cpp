/*
 * Numeric conversions and checked multiplication are pinned at the values where their results
 * change, and fatal reports are compared as exact text. An overflow arrives as an exception whose
 * number and position feed the report, whereas a failed check ends the process and so needs a
 * death test.
 */
#include <gtest/gtest.h>

#include <limits>

#include "common/check.h"
#include "common/checked.h"
#include "common/fatal.h"
#include "common/numeric.h"
#include "common/types.h"

namespace common {
namespace {

TEST(Numeric, TruncationIsTotal) {
  struct Row {
    f64 in;
    i32 out;
  };
  const f64 inf = std::numeric_limits<f64>::infinity();
  // Fractions are cut towards zero, values out of range stop at the nearest limit, and NaN gives
  // 0. The lowest i32 is written as a subtraction because 2147483648 does not fit an int.
  for (const Row& r :
       {Row{2.9, 2}, Row{-2.9, -2}, Row{2147483647.9, 2147483647},
        Row{-2147483648.9, -2147483647 - 1}, Row{1e300, 2147483647}, Row{-1e300, -2147483647 - 1},
        Row{inf, 2147483647}, Row{std::numeric_limits<f64>::quiet_NaN(), 0}}) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(trunc_i32(r.in), r.out);
  }
  // Halves round away from zero on both sides.
  EXPECT_EQ(nint_i32(2.5), 3);
  EXPECT_EQ(nint_i32(-2.5), -3);
  EXPECT_EQ(anint(-0.5), -1.0);
}

TEST(Numeric, StoreRoundsOnceAndOverflowsToInfinity) {
  EXPECT_EQ(bits(store(0.1)), 0x3DCCCCCDu);
  // The two inputs are neighbouring doubles around the point halfway between the largest f32 and
  // 2^128; the upper one is the tie and goes to infinity.
  EXPECT_EQ(store(3.4028235677973362e38), std::numeric_limits<f32>::max());
  EXPECT_EQ(store(3.4028235677973366e38), std::numeric_limits<f32>::infinity());
  EXPECT_EQ(store(-1e300), -std::numeric_limits<f32>::infinity());
}

TEST(Checked, OverflowRaisesF6099AtTheCallersLine) {
  // 46340 squared still fits, but 46341 squared is 2147488281, above 2147483647.
  EXPECT_EQ(ck::mul(46340, 46340, here("t")), 2147395600);
  // The offset counts down to the multiplication, so no line may be added between the two.
  const i32 line = __LINE__ + 2;
  try {
    (void)ck::mul(46341, 46341, here("vorne"));
    FAIL();
  } catch (const FatalError& e) {
    EXPECT_EQ(e.number, err::F6099);
    ASSERT_TRUE(e.where);
    EXPECT_EQ(e.where->line, line);
    EXPECT_EQ(fatal_report(e), "\r\nvorne(" + std::to_string(line) +
                                   ") : run-time error F6099: $DEBUG\r\n- integer overflow\r\n");
  }
}

TEST(Check, AFailedCheckNamesTheMistakeAndWhereAndAborts) {
  check(true, "never shown");
  EXPECT_DEATH(check(false, "a field in the format of a write"),
               "common_test\\.cpp:[0-9]+: check failed: a field in the format of a write");
}

TEST(FatalReport, ReadErrorsNameTheFile) {
  const FatalError e{err::F6103, Statement::read, SourcePos{"vorne", 42}, "CON"};
  EXPECT_EQ(fatal_report(e),
            "\r\nvorne(42) : run-time error F6103: READ(CON)\r\n- invalid number\r\n");
}

}  // namespace
}  // namespace common
