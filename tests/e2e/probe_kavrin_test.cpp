// probe kavrin as a user runs it: bit patterns in, one text per line out,
// the build chosen by its argument; bad lines are reported and skipped.
#include <gtest/gtest.h>

#include "tests/support/process.h"

#include <string>

namespace {

test_support::Result probe(const std::string& build, const std::string& input) {
  return test_support::run(test_support::built_program("probe"), input,
                           {.args = {"kavrin", build}});
}

TEST(ProbeKavrin, WritesOneTextPerPatternInEitherBuild) {
  // 0.7, 0.01, 1.0E-6, -2.5, the largest float, 0, -0; upper and lower case,
  // a CR LF line end, and a last line without one.
  const std::string input =
      "3f333333\n3C23D70A\n358637bd\r\nc0200000\n7f7fffff\n00000000\n80000000";
  const test_support::Result wabrin = probe("wabrin", input);
  EXPECT_EQ(wabrin.status(), 0);
  EXPECT_EQ(wabrin.out,
            ".7\n.01\n.000001\n-2.5\n340282346638528859811704183484516925440.0\n0\n0\n");
  EXPECT_EQ(wabrin.err, "");
  const test_support::Result wabrin1 = probe("wabrin1", input);
  EXPECT_EQ(wabrin1.status(), 0);
  EXPECT_EQ(wabrin1.out,
            ".6999\n.00999\n.000000999\n-2.5\n340282346638528859811704183484516925440.0\n0\n0\n");
}

TEST(ProbeKavrin, ReportsBadLinesAndCarriesOn) {
  const std::string overlong(100000, '3');
  const test_support::Result r =
      probe("wabrin", "3f333333\nnot hex!\n3f3333\n" + overlong + "\n\x01\xff\n3f800000\n");
  EXPECT_EQ(r.status(), 1);
  EXPECT_EQ(r.out, ".7\n1.0\n");
  EXPECT_EQ(r.err,
            "probe kavrin: line 2: expected 8 hex digits (a bit pattern)\n"
            "probe kavrin: line 3: expected 8 hex digits (a bit pattern)\n"
            "probe kavrin: line 4: expected 8 hex digits (a bit pattern)\n"
            "probe kavrin: line 5: expected 8 hex digits (a bit pattern)\n");

  const test_support::Result unknown = probe("wabrin2", "");
  EXPECT_EQ(unknown.status(), 2);
  EXPECT_EQ(unknown.err, "probe kavrin: unknown build 'wabrin2' (wabrin or wabrin1)\n");
}

}  // namespace
