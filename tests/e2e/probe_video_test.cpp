// probe drline and probe wrint as a user runs them: integers in, one line of
// dots or digits out per input line; bad lines are reported and skipped.
#include <gtest/gtest.h>

#include "tests/support/process.h"

#include <string>

namespace {

test_support::Result probe(const std::string& command_name, const std::string& input) {
  return test_support::run(test_support::built_program("probe"), input, {.args = {command_name}});
}

TEST(ProbeDrline, PrintsTheDotsOfEachLine) {
  // 65541 is 65536 + 5, so only its low 16 bits count and the third line is the column x = 5. The
  // second runs right to left, yet its dots are listed from x = 0. CR LF, a tab, leading blanks
  // and a missing last line end are all accepted.
  const test_support::Result r = probe("drline", "0 0 6 2\n3 0 0 1\r\n  65541\t0 5 2\n5 5 5 5");
  EXPECT_EQ(r.status(), 0);
  EXPECT_EQ(r.out, "0,0 1,0 2,0 3,0 4,1 5,1 6,1\n0,1 1,0 2,0 3,0\n5,0 5,1 5,2\n5,5\n");
  EXPECT_EQ(r.err, "");

  // As 16 bits, -5 is 65531, which is held to the last column, 639; the dots therefore run from
  // 100 to 639, not down to 0.
  const test_support::Result clamped = probe("drline", "-5 10 100 10\n");
  EXPECT_EQ(clamped.out.substr(0, 14), "100,10 101,10 ");
  EXPECT_EQ(clamped.out.substr(clamped.out.size() - 8), " 639,10\n");
}

TEST(ProbeDrline, ReportsBadLinesAndCarriesOn) {
  const std::string overlong(100000, '1');
  const test_support::Result r = probe(
      "drline", "1 2 3\n" + overlong + "\n0 0 1 1\n2147483648 0 0 0\n" +
                    "1 2 3 4 5\nx 0 0 0\n+-1 0 0 0\n1 1 1 1\n" + std::string("\0\xff", 2) + "\n");
  // One bad line is enough for status 1, though the good lines are still printed.
  EXPECT_EQ(r.status(), 1);
  EXPECT_EQ(r.out, "0,0 1,1\n1,1\n");
  EXPECT_EQ(r.err,
            "probe: line 1: expected four decimal 32-bit integers X1 Y1 X2 Y2\n"
            "probe: line 2: longer than 200 bytes, skipped\n"
            "probe: line 4: expected four decimal 32-bit integers X1 Y1 X2 Y2\n"
            "probe: line 5: expected four decimal 32-bit integers X1 Y1 X2 Y2\n"
            "probe: line 6: expected four decimal 32-bit integers X1 Y1 X2 Y2\n"
            "probe: line 7: expected four decimal 32-bit integers X1 Y1 X2 Y2\n"
            "probe: line 9: expected four decimal 32-bit integers X1 Y1 X2 Y2\n");
}

TEST(ProbeWrint, PrintsTheCharactersWritten) {
  // With flag 0 a trailing zero is dropped (1020 gives 102), but a lone 0 stays; a nonzero flag,
  // even -7, keeps it. Values wrap to unsigned 16 bits: 65836 - 65536 = 300.
  const test_support::Result r =
      probe("wrint", "0 0\n50 0\n1020 0\n1200 1\n-1 1\n65836 1\n40 -7\n");
  EXPECT_EQ(r.status(), 0);
  EXPECT_EQ(r.out, "0\n5\n102\n1200\n65535\n300\n40\n");

  const test_support::Result bad = probe("wrint", "7\n7 0\n");
  EXPECT_EQ(bad.status(), 1);
  EXPECT_EQ(bad.out, "7\n");
  EXPECT_EQ(bad.err, "probe: line 1: expected two decimal 32-bit integers: value and flag\n");
}

}  // namespace
