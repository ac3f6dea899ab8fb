/*
 * Checks, from tables of inputs and expected results, how number text becomes a double, how a
 * double is narrowed to a stored float, and how the end of a raw line is judged. parse_number
 * returns a value together with an error number, while check_line edits the line it is given and
 * returns the error number alone. In both, 0 means accepted, and only then is the other result
 * compared. Each line row runs through two build profiles, because their end-of-line rules differ.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/fatal.h"
#include "console/lines.h"
#include "console/number.h"
#include "demo/profiles.h"

namespace console {
namespace {

using namespace common::err;  // F6103 and the other error numbers
using common::f64;
using common::i32;

// A row names only the members that matter to it. The rest keep their defaults, so a row without
// an error expects acceptance, and one without implied expects no shift of the decimal point.
struct NumberRow {
  std::string text;
  i32 implied = 0;
  f64 value = 0.0;
  i32 error = 0;
};

TEST(NumberRules, Table) {
  // Implied decimals lower the exponent: 1E2 with 6 gives 1 × 10^(2 - 6) = 1e-4. A sign after the
  // digits starts an exponent without a letter, so 1.5+2 is 1.5 × 10^2 = 150.
  const NumberRow rows[] = {
      {.text = "5", .value = 5.0},
      {.text = "+5", .value = 5.0},
      {.text = "-2.5e1", .value = -25.0},
      {.text = "1.5D2", .value = 150.0},
      {.text = "1.5d2", .value = 150.0},
      {.text = "1.5+2", .value = 150.0},
      {.text = "1.5-3", .value = 1.5e-3},
      {.text = "1E+5", .value = 1e5},
      {.text = "00012", .value = 12.0},
      {.text = ".5", .value = 0.5},
      {.text = "5.", .value = 5.0},
      // Implied decimals apply only without a decimal point.
      {.text = "5", .implied = 6, .value = 5e-6},
      {.text = "1E2", .implied = 6, .value = 1e-4},
      {.text = "5.", .implied = 6, .value = 5.0},
      // The field «0 10 -1 1» collects "10-11": 10 × 10^(-11 - 6).
      {.text = "10-11", .implied = 6, .value = 1e-16},
      // No digit before the exponent: zero, with no sign.
      {.text = "", .value = 0.0},
      {.text = "-", .value = 0.0},
      {.text = ".", .value = 0.0},
      {.text = "-.E5", .value = 0.0},
      {.text = "+-5", .value = 0.0},
      {.text = "-0", .value = 0.0},
      {.text = "-0.000", .value = 0.0},
      // 18 significant digits; the dropped integer digits keep the magnitude.
      {.text = "123456789012345678901", .value = 1.23456789012345678e20},
      {.text = "0.00123456789012345678999", .value = 1.23456789012345678e-3},
      {.text = "3.4028234663852886e38", .value = 3.4028234663852886e38},
      {.text = "-3.402823466385289e38", .value = -3.402823466385289e38},
      {.text = "1e-999999999", .value = 0.0},
      {.text = "1e-50", .value = 1e-50},
      {.text = "1e", .error = F6103},
      {.text = "1e+", .error = F6103},
      {.text = "1-", .error = F6103},
      {.text = "1.2.3", .error = F6103},
      {.text = ".5.", .error = F6103},
      {.text = "..5", .error = F6102},
      {.text = "-..", .error = F6102},
      {.text = "1.5x", .error = F6103},
      {.text = "x", .error = F6103},
      {.text = "1e5.0", .error = F6103},
      {.text = "1E+-5", .error = F6103},
      {.text = "inf", .error = F6103},
      {.text = "nan", .error = F6103},
      {.text = std::string("5\0", 2), .error = F6103},
      // The bound is the double next above the largest float.
      // Doubles here are 2^75 (about 3.8e22) apart: ...891e38 rounds to the
      // bound itself and passes, ...894e38 rounds to the double after it.
      {.text = "3.4028234663852891e38", .value = kLargestReal},
      {.text = "3.4028234663852894e38", .error = F6104},
      {.text = "-3.5e38", .error = F6104},
      {.text = "1e39", .error = F6104},
      {.text = "1e999999999", .error = F6104},
      {.text = "1e99999999999999999999999", .error = F6104},
  };
  for (const NumberRow& row : rows) {
    SCOPED_TRACE("text «" + row.text + "» implied " + std::to_string(row.implied));
    const NumberResult r = parse_number(row.text, row.implied);
    EXPECT_EQ(r.error, row.error);
    if (row.error == 0) {
      EXPECT_EQ(r.value, row.value);
      // -0.0 == 0.0 holds, so the sign of a zero needs a check of its own.
      EXPECT_FALSE(r.value == 0.0 && std::signbit(r.value));
    }
  }
}

TEST(NumberRules, MillionDigitsAreDecidedWithoutOverflow) {
  EXPECT_EQ(parse_number("1" + std::string(1'000'000, '0'), 0).error, F6104);
  const NumberResult tiny = parse_number("0." + std::string(1'000'000, '0') + "1", 0);
  EXPECT_EQ(tiny.error, 0);
  EXPECT_EQ(tiny.value, 0.0);
  // A million digits scaled by 10^-999990 leave ten before the point: 7777777777.77..., about
  // 7.78e9.
  EXPECT_EQ(parse_number(std::string(1'000'000, '7') + "e-999990", 0).value, 7.77777777777777777e9);
}

TEST(NumberRules, StoredValueRoundsOnceAndDropsTheSignOfZero) {
  EXPECT_EQ(common::bits(store_number(0.1)), 0x3DCCCCCDu);
  // The bound lies just above the largest float; narrowing must round down to that float, not up
  // to infinity.
  EXPECT_EQ(store_number(kLargestReal), std::numeric_limits<common::f32>::max());
  // Plain narrowing would give -0.0f, whose sign bit is set. Comparing bits shows that, comparing
  // values would not.
  EXPECT_EQ(common::bits(store_number(-1e-50)), 0u);
}

// The end-of-line rules, one column per build.
struct Outcome {
  std::string line;  // the line after the rules, when accepted
  i32 error;
};
Outcome ok(std::string line) { return {std::move(line), 0}; }
Outcome fails(i32 error) { return {"", error}; }

struct LineRow {
  std::string bytes;
  bool terminal;
  Outcome wabrin;
  Outcome wabrin1;
};

TEST(LineRules, BothBuilds) {
  // A terminal line of 132 bytes without a line end is refused, one of 131 is accepted. In wabrin
  // the missing LF is added where there is room: 131 + 1 = 132, while 132 bytes from a pipe stay
  // as they are.
  const std::string full(132, 'x');
  const std::string almost(131, 'x');
  // The length is given because a plain C string would end at the NUL and be empty.
  const std::string nul("\0", 1);
  const LineRow rows[] = {
      {"abc\n", false, ok("abc\n"), ok("abc\n")},
      {"abc\r\n", true, ok("abc\r\n"), ok("abc\r\n")},
      // The last line of a file without its line end.
      {"abc", false, ok("abc\n"), ok("abc")},
      {"abc" + nul + nul, false, ok("abc\n"), ok("abc" + nul + nul)},
      {nul, false, fails(F6501), ok(nul)},
      {"abc\x1a\x1a", false, ok("abc\n"), ok("abc")},
      {"\x1a", false, fails(F6501), fails(F6501)},
      {"\x1a\r\n", true, fails(F6501), fails(F6501)},
      {"x\x1a\r\n", true, fails(F6501), fails(F6501)},
      // Lines made on this system end in LF alone.
      {"\x1a\n", false, fails(F6501), fails(F6501)},
      {"3.5\x1a\n", false, fails(F6501), fails(F6501)},
      {"a\x1a b\n", false, ok("a\x1a b\n"), ok("a\x1a b\n")},
      {full, true, fails(F6407), fails(F6407)},
      {almost, true, ok(almost + "\n"), ok(almost)},
      {full, false, ok(full), ok(full)},
  };
  for (const LineRow& row : rows) {
    for (const auto& [profile, expected] : {std::pair{demo::kWabrin.console, row.wabrin},
                                            std::pair{demo::kWabrin1.console, row.wabrin1}}) {
      // The last byte is printed as a number because it may be a control character. Calling back()
      // also means that no row may have empty bytes.
      SCOPED_TRACE(::testing::Message()
                   << "line of " << row.bytes.size() << " bytes ending "
                   << static_cast<int>(row.bytes.back()) << ", terminal " << row.terminal
                   << ", strip NUL " << profile.strip_trailing_nul);
      // check_line changes its argument, so each build starts from a fresh copy.
      std::string line = row.bytes;
      EXPECT_EQ(check_line(line, profile, row.terminal, false), expected.error);
      if (expected.error == 0) {
        EXPECT_EQ(line, expected.line);
      }
    }
  }
}

}  // namespace
}  // namespace console
