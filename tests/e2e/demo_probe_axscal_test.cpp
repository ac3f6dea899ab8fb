// probe axscal as a user runs it: bit patterns in, the five values AXSCAL
// leaves behind out, bad lines reported on standard error and skipped.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/process.h"

namespace {

TEST(ProbeAxscal, PrintsTheCallersVariablesAfterOneCall) {
  // 0 .. 6.2209749 (100 x DX); the reversed 0.29996 .. -0.29996, swapped in
  // place; 5 .. 5; a bad line; lower case and CR LF; no final line end.
  const std::string input =
      "00000000 40C7123A\n"
      "3E9992A3 BE9992A3\n"
      "40A00000 40A00000\n"
      "zz 12\n"
      "bf7ff972 3f7ff972\r\n"
      "00000000 447a0000";
  const test_support::Result r =
      test_support::run(test_support::built_program("probe"), input, {.args = {"axscal"}});
  EXPECT_EQ(r.status(), 1);
  EXPECT_EQ(r.out,
            "00000000 40C7123A 3F000000 00000000 40D00000\n"    // 0.5, 0, 6.5
            "BE9992A3 3E9992A3 3DCCCCCD BECCCCCD 3E99999A\n"    // 0.1, -0.4, 0.3
            "40A00000 40A00000 3BA3D70A BC23D70A 3C23D70A\n"    // 0.005, -0.01, 0.01
            "BF7FF972 3F7FF972 3F000000 BF800000 3F800000\n"    // 0.5, -1, 1
            "00000000 447A0000 42C80000 00000000 447A0000\n");  // 100, 0, 1000
  EXPECT_EQ(r.err, "probe axscal: expected two 8-hex-digit bit patterns, got 'zz 12'\n");
}

}  // namespace
