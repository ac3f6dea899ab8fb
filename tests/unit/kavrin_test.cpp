#include "kavrin/kavrin.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "common/types.h"
#include "demo/profiles.h"
#include "tests/support/recording_bios.h"

namespace {

using common::f32;
using common::from_bits;
using test_support::RecordingBios;
using test_support::StdoutIs;

const kavrin::Profile kRounding = demo::kWabrin.number;
const kavrin::Profile kTruncating = demo::kWabrin1.number;

// The characters one call writes, starting from the top-left cell.
std::string written(f32 x, const kavrin::Profile& profile) {
  RecordingBios bios;
  video::Video video(bios);
  kavrin::Kavrin writer(profile, video);
  writer.KAVRIN(x);
  return bios.chars();
}

struct Row {
  f32 x;
  const char* wabrin;
  const char* wabrin1;
};

void check(const Row& r) {
  SCOPED_TRACE(testing::Message() << "x = " << r.x << " (bits " << std::hex << common::bits(r.x)
                                  << ")");
  EXPECT_EQ(written(r.x, kRounding), r.wabrin) << "wabrin";
  EXPECT_EQ(written(r.x, kTruncating), r.wabrin1) << "wabrin1";
}

TEST(Kavrin, WritesTheDocumentedTexts) {
  const Row rows[] = {
      {.x = 0.0F, .wabrin = "0", .wabrin1 = "0"},
      {.x = 1.0E-7F, .wabrin = "0", .wabrin1 = "0"},
      {.x = -1.0E-7F, .wabrin = "0", .wabrin1 = "0"},
      {.x = 1.0F, .wabrin = "1.0", .wabrin1 = "1.0"},
      {.x = 2.0F, .wabrin = "2.0", .wabrin1 = "2.0"},
      {.x = -2.5F, .wabrin = "-2.5", .wabrin1 = "-2.5"},
      {.x = 0.05F, .wabrin = ".05", .wabrin1 = ".05"},
      {.x = 0.5F, .wabrin = ".5", .wabrin1 = ".5"},
      {.x = -0.25F, .wabrin = "-.25", .wabrin1 = "-.25"},
      {.x = 0.7F, .wabrin = ".7", .wabrin1 = ".6999"},
      {.x = 0.123456F, .wabrin = ".1235", .wabrin1 = ".1234"},
      {.x = 0.0123456F, .wabrin = ".0123", .wabrin1 = ".0123"},
      {.x = 0.00123456F, .wabrin = ".00123", .wabrin1 = ".00123"},
      {.x = 0.1F, .wabrin = ".1", .wabrin1 = ".1"},
      {.x = 0.01F, .wabrin = ".01", .wabrin1 = ".00999"},
      {.x = 0.001F, .wabrin = ".001", .wabrin1 = ".001"},
      {.x = 0.0001F, .wabrin = ".0001", .wabrin1 = ".0000999"},
      {.x = 0.00001F, .wabrin = ".00001", .wabrin1 = ".00000999"},
      {.x = 0.0000095F, .wabrin = ".0000095", .wabrin1 = ".00000949"},
      {.x = 0.0000045F, .wabrin = ".0000045", .wabrin1 = ".0000045"},
      {.x = 1.02F, .wabrin = "1.02", .wabrin1 = "1.019"},
      {.x = 1.05F, .wabrin = "1.05", .wabrin1 = "1.049"},
      {.x = 1.4F, .wabrin = "1.4", .wabrin1 = "1.399"},
      {.x = 3.14159F, .wabrin = "3.142", .wabrin1 = "3.141"},
      {.x = 99.99F, .wabrin = "99.99", .wabrin1 = "99.98"},
      {.x = 100.0F, .wabrin = "100.0", .wabrin1 = "100.0"},
      {.x = 250.25F, .wabrin = "250.3", .wabrin1 = "250.2"},
      {.x = 1000.0F, .wabrin = "1000.0", .wabrin1 = "1000.0"},
      {.x = 1234.2F, .wabrin = "1234.0", .wabrin1 = "1234.0"},
      {.x = 12345.67F, .wabrin = "12345.0", .wabrin1 = "12345.0"},
      {.x = 65535.0F, .wabrin = "65535.0", .wabrin1 = "65535.0"},
      // The threshold itself is a number, not 0.
      {.x = 1.0E-6F, .wabrin = ".000001", .wabrin1 = ".000000999"},
      {.x = -0.0F, .wabrin = "0", .wabrin1 = "0"},
      {.x = from_bits(0x00000001u), .wabrin = "0", .wabrin1 = "0"},
      // The largest float below the threshold.
      {.x = -from_bits(0x358637BCu), .wabrin = "0", .wabrin1 = "0"},
  };
  for (const Row& r : rows) check(r);
}

// A fraction that rounds up to a whole unit of the place before it is written
// as the rounded value, never as a field one digit too wide.
TEST(Kavrin, RoundingThatCarriesGivesTheRoundedValue) {
  const Row rows[] = {
      {.x = 1.99999F, .wabrin = "2.0", .wabrin1 = "1.999"},
      {.x = -1.99999F, .wabrin = "-2.0", .wabrin1 = "-1.999"},
      {.x = 0.99999F, .wabrin = "1.0", .wabrin1 = ".9999"},
      {.x = -0.99999F, .wabrin = "-1.0", .wabrin1 = "-.9999"},
      {.x = 0.09996F, .wabrin = ".1", .wabrin1 = ".0999"},
      // Outside the 1.0E-6 window around 0.01, so no zero-count fix helps.
      {.x = 0.009996F, .wabrin = ".01", .wabrin1 = ".00999"},
      {.x = 99.995F, .wabrin = "100.0", .wabrin1 = "99.99"},
      {.x = 999.95F, .wabrin = "1000.0", .wabrin1 = "999.9"},
      // No decimal place is left from 1000 up: the fraction rounds the units.
      {.x = 1234.5F, .wabrin = "1235.0", .wabrin1 = "1234.0"},
      {.x = 9999.5F, .wabrin = "10000.0", .wabrin1 = "9999.0"},
      // Just below the next place: still rounds to it.
      {.x = 9.9996F, .wabrin = "10.0", .wabrin1 = "9.999"},
      // Just short of a carry: the field keeps its inner zeros.
      {.x = 1.9994F, .wabrin = "1.999", .wabrin1 = "1.999"},
      {.x = 1.0004F, .wabrin = "1.0", .wabrin1 = "1.0"},
      {.x = 1.0006F, .wabrin = "1.001", .wabrin1 = "1.0"},
  };
  for (const Row& r : rows) check(r);
}

// From 65536 up the integer part is written whole, digit for digit, with a
// point and a 0 after it; the largest float makes 42 characters with a sign.
TEST(Kavrin, LargeIntegerPartsAreWrittenExactly) {
  const f32 max = std::numeric_limits<f32>::max();
  const Row rows[] = {
      {.x = 65536.0F, .wabrin = "65536.0", .wabrin1 = "65536.0"},
      {.x = 100000.5F, .wabrin = "100000.0", .wabrin1 = "100000.0"},
      {.x = -123456.7F, .wabrin = "-123456.0", .wabrin1 = "-123456.0"},
      {.x = 16777215.0F, .wabrin = "16777215.0", .wabrin1 = "16777215.0"},
      {.x = 2147483648.0F, .wabrin = "2147483648.0", .wabrin1 = "2147483648.0"},
      {.x = 4294967296.0F, .wabrin = "4294967296.0", .wabrin1 = "4294967296.0"},
      // Whole groups of zeros in the middle and at the end.
      {.x = 1.0E10F, .wabrin = "10000000000.0", .wabrin1 = "10000000000.0"},
      {.x = 1.0E14F, .wabrin = "100000000376832.0", .wabrin1 = "100000000376832.0"},
      {.x = 1.0E20F, .wabrin = "100000002004087734272.0", .wabrin1 = "100000002004087734272.0"},
      {.x = -max,
       .wabrin = "-340282346638528859811704183484516925440.0",
       .wabrin1 = "-340282346638528859811704183484516925440.0"},
  };
  for (const Row& r : rows) check(r);
}

TEST(Kavrin, NonFiniteValuesAreShortWords) {
  const f32 inf = std::numeric_limits<f32>::infinity();
  const Row rows[] = {
      {.x = inf, .wabrin = "INF", .wabrin1 = "INF"},
      {.x = -inf, .wabrin = "-INF", .wabrin1 = "-INF"},
      {.x = std::numeric_limits<f32>::quiet_NaN(), .wabrin = "NAN", .wabrin1 = "NAN"},
      {.x = -std::numeric_limits<f32>::quiet_NaN(), .wabrin = "NAN", .wabrin1 = "NAN"},
  };
  for (const Row& r : rows) check(r);
}

// The text goes through the screen's own text step: it starts at the cursor,
// breaks the line after column 79, and leaves the cursor after it.
TEST(Kavrin, WritesFromTheCursorAndLeavesItAfterTheText) {
  RecordingBios bios(StdoutIs::console);
  video::Video video(bios);
  kavrin::Kavrin writer(kRounding, video);

  video.SETCUR(10, 5);
  writer.KAVRIN(-0.25F);
  EXPECT_EQ(bios.row_text(5, 10, 4), "-.25");
  EXPECT_EQ(bios.cursor().row, 5);
  EXPECT_EQ(bios.cursor().column, 14);

  // A second call continues where the first stopped.
  writer.KAVRIN(3.14159F);
  EXPECT_EQ(bios.row_text(5, 10, 9), "-.253.142");

  video.SETCUR(77, 7);
  writer.KAVRIN(-2.5F);
  EXPECT_EQ(bios.row_text(7, 77, 3), "-2.");
  EXPECT_EQ(bios.stdout_bytes(), "\r\n");
  EXPECT_EQ(bios.row_text(8, 0, 1), "5");
  EXPECT_EQ(bios.cursor().row, 8);
  EXPECT_EQ(bios.cursor().column, 1);
}

}  // namespace
