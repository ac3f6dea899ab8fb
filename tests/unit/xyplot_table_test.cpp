/*
 * Checks that a text table yields the same columns, extremes and first error however its bytes
 * arrive and however many threads parse them. Most cases wrap a string with from_text, hand that
 * reader to read_table, and compare the columns through same_values, or the error text. mixed_rows
 * builds a long input with known row and line counts, on which a one-thread read is the reference
 * for reads on several threads, from memory and from disk. One case sets the quick number parser
 * against fast_float, and the LoadTable cases use real files and standard input.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/types.h"
#include "tests/support/files.h"
#include "tools/xyplot/numbers.h"
#include "tools/xyplot/table.h"

namespace xyplot {
namespace {

using common::bits;
using Sizes = std::initializer_list<std::size_t>;
constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN();

// An in-memory input handed out at most `step` bytes per call.
ReadChunk from_text(const std::string& text, std::size_t step) {
  // The offset lives on the heap so that copies of the returned function share one position in the
  // text. The text itself is held by reference: the string must outlive the reader, and a
  // temporary one lasts only to the end of the full expression that makes the call.
  auto at = std::make_shared<std::size_t>(0);
  return [&text, step, at](std::span<char> buffer, std::string&) -> std::ptrdiff_t {
    // The third term shrinks to 0 once everything is handed out, and a return of 0 is how the
    // reader learns of the end. With 8 bytes of text, a step of 5 and a larger buffer, the calls
    // return 5, 3, 0.
    const std::size_t n = std::min({step, buffer.size(), text.size() - *at});
    std::copy_n(text.data() + *at, n, buffer.data());
    *at += n;
    return static_cast<std::ptrdiff_t>(n);
  };
}

// Equal bit for bit, except that any NaN matches any NaN: a missing value
// is a NaN, whatever its sign was in the text.
::testing::AssertionResult same_values(const Values& got, const std::vector<f32>& want) {
  // The lengths are compared first because the loop runs over got and indexes want with the same
  // i.
  if (got.size() != want.size()) {
    return ::testing::AssertionFailure() << got.size() << " values, expected " << want.size();
  }
  for (std::size_t i = 0; i < got.size(); ++i) {
    // Comparing bits rather than values tells -0 from 0, which == would call equal; the row that
    // expects -0.0f for -1e-50 depends on it. NaN needs its own test, since two missing values may
    // differ in sign or payload.
    const bool both_nan = std::isnan(got[i]) && std::isnan(want[i]);
    if (!both_nan && bits(got[i]) != bits(want[i])) {
      return ::testing::AssertionFailure()
             << "value " << i << " is " << got[i] << ", expected " << want[i];
    }
  }
  return ::testing::AssertionSuccess();
}

// One expected column of the result. The number is the column's place in the file, counted from 1,
// not its place in the result: choosing "t" and "3" gives numbers 1 and 3. Number 0 marks the
// column of point numbers, which has no place in the file.
struct Want {
  std::string name;
  std::size_t number;
  std::vector<f32> values;
};

// Each text is read six times, with three step sizes and two thread counts, and must give the same
// table each time. Chunks of 8 bytes make even short texts span several: the first one has 19
// bytes, so its header alone crosses a chunk boundary.
TEST(ReadTable, ReadsTheFilesPeopleHave) {
  struct Row {
    std::string what;
    std::string text;
    // An empty list leaves the choice to the reader: the first two columns, or the point number
    // and the single column when the file has just one.
    std::vector<std::string> columns;
    std::vector<Want> want;
    // True where X is the point number, counted from 1 over data rows only: "5\n6\n\n7\n" gives X
    // = 1, 2, 3, as the blank line takes no number. One chosen column has the same effect, even in
    // a file with more.
    bool point_numbers = false;
    std::vector<std::string> header = {};
  };
  const std::vector<Row> rows = {
      {.what = "a CSV header names the columns",
       .text = "time,value\n0,1\n1,2\n",
       .columns = {},
       .want = {{"time", 1, {0, 1}}, {"value", 2, {1, 2}}},
       .header = {"time", "value"}},
      {.what = "semicolons, blanks around them",
       .text = "0 ; 1\n1;2\n",
       .columns = {},
       .want = {{"", 1, {0, 1}}, {"", 2, {1, 2}}}},
      {.what = "names with blanks in a comma header, mark and CR LF",
       .text = "\xEF\xBB\xBFtime (s), volts \r\n0, 1\r\n",
       .columns = {},
       .want = {{"time (s)", 1, {0}}, {"volts", 2, {1}}},
       .header = {"time (s)", "volts"}},
      {.what = "a third column chosen by name, one not chosen by number",
       .text = "t a b\n0 1 2\n1 3 4\n",
       .columns = {"t", "3"},
       .want = {{"t", 1, {0, 1}}, {"b", 3, {2, 4}}},
       .header = {"t", "a", "b"}},
      {.what = "a column not chosen is counted, not read",
       .text = "1 2 n/a\n3 4 7:30\n",
       .columns = {},
       .want = {{"", 1, {1, 3}}, {"", 2, {2, 4}}}},
      {.what = "several Y columns, one chosen twice",
       .text = "0\t1\t2\n1\t3\t4\n",
       .columns = {"1", "3", "2", "3"},
       .want = {{"", 1, {0, 1}}, {"", 3, {2, 4}}, {"", 2, {1, 3}}, {"", 3, {2, 4}}}},
      {.what = "missing values of every kind break the curve",
       .text = "0,1\n1,\n2,NaN\n3,na\n,5\n4,-nan\n5,NA # gap\n",
       .columns = {},
       .want = {{"", 1, {0, 1, 2, 3, kNaN, 4, 5}}, {"", 2, {1, kNaN, kNaN, kNaN, 5, kNaN, kNaN}}}},
      {.what = "comments after the values",
       .text = "0 1 # start\n1 2# no blank needed\n# a line\n2 3\n",
       .columns = {},
       .want = {{"", 1, {0, 1, 2}}, {"", 2, {1, 2, 3}}}},
      {.what = "one column against the point number",
       .text = "5\n6\n\n7\n",
       .columns = {},
       .want = {{"", 0, {1, 2, 3}}, {"", 1, {5, 6, 7}}},
       .point_numbers = true},
      {.what = "one chosen column against the point number",
       .text = "x y\n5 8\n6 9\n",
       .columns = {"y"},
       .want = {{"", 0, {1, 2}}, {"y", 2, {8, 9}}},
       .point_numbers = true,
       .header = {"x", "y"}},
      {.what = "a header with an empty name (an index column)",
       .text = ",a\n0,1\n",
       .columns = {"1", "a"},
       .want = {{"", 1, {0}}, {"a", 2, {1}}},
       .header = {"", "a"}},
      {.what = "a first row of missing values is data, not names",
       .text = "NaN NA\n1 2\n",
       .columns = {},
       .want = {{"", 1, {kNaN, 1}}, {"", 2, {kNaN, 2}}}},
      {.what = "rounding as for a pair: halves to even, tiny to zero of its sign",
       .text = "16777217 1e-50\n0.1 -1e-50\n",
       .columns = {},
       .want = {{"", 1, {16777216.0f, 0.1f}}, {"", 2, {0.0f, -0.0f}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    for (const std::size_t step : Sizes{1, 5, 4096}) {
      for (const std::size_t threads : Sizes{1, 3}) {
        SCOPED_TRACE(testing::Message() << "step " << step << ", threads " << threads);
        const Table t =
            read_table("d", from_text(row.text, step),
                       {.columns = row.columns,
                        .limits = {.chunk_bytes = 8, .threads = threads, .min_part_bytes = 1}});
        // A failed ASSERT leaves the test function, so the checks below do not index the columns
        // of a table that failed to load; the size check does the same for the loop.
        ASSERT_TRUE(t.ok()) << t.error;
        EXPECT_EQ(t.x_is_point_number, row.point_numbers);
        EXPECT_EQ(t.header, row.header);
        ASSERT_EQ(t.columns.size(), row.want.size());
        for (std::size_t c = 0; c < row.want.size(); ++c) {
          SCOPED_TRACE(c);
          EXPECT_EQ(t.columns[c].name, row.want[c].name);
          EXPECT_EQ(t.columns[c].number, row.want[c].number);
          EXPECT_TRUE(same_values(t.columns[c].values, row.want[c].values));
          // Without relative mode nothing is subtracted, so the base stays 0 even for a column
          // that starts with another value.
          EXPECT_EQ(t.columns[c].base, 0.0);
        }
      }
    }
  }
}

// Checks whole messages, as users see them. Positions are a line and a column, both counted from
// 1, with blank and comment lines included in the line count. Errors about the choice of columns
// carry no position, because no single line is at fault.
TEST(ReadTable, FaultsSayWhatToDo) {
  struct Row {
    std::string text;
    std::vector<std::string> columns;
    std::string error;
  };
  const std::string names_first =
      "; if this line names the columns, it must hold no number: name the columns with "
      "--columns, or comment it out with #";
  // The column points at what is wrong: at the surplus value in "1 2 3" (5), at the surplus
  // separator in "1,2," (4), and one past the end of a row that is too short, so "1 2" against
  // three values gives 4.
  const std::vector<Row> rows = {
      {"x y\n1 2\nx y\n", {}, "d:3:1: a line of names after the first row: comment it out with #"},
      {"1 2\n# c\nt v\n", {}, "d:3:1: a line of names after the first row: comment it out with #"},
      {"2019 sales,2020 sales\n1,2\n",
       {},
       "d:1:11: expected the separator the row began with" + names_first},
      {"x 1\n", {}, "d:1:1: expected a number" + names_first},
      {"1 2\n1 2 3\n", {}, "d:2:5: more than 2 values, as in the first row"},
      {"1,2\n1,2,\n", {}, "d:2:4: more than 2 values, as in the first row"},
      {"1 2 3\n1 2\n", {}, "d:2:4: expected 3 values, as in the first row (found 2)"},
      {"a b\n1\n", {}, "d:2:2: expected 2 values, one for each name of the header (found 1)"},
      {"1;5\n1,5;2,5\n",
       {},
       "d:2:4: a comma and a semicolon in one row (write decimal points, not commas: 1.5)"},
      {"1,2 3\n", {}, "d:1:5: a blank inside a value: expected a separator"},
      {"1 2,3\n", {"1"}, "d:1:4: expected the separator the row began with"},
      {"1 2\n1 2x\n", {}, "d:2:4: expected a blank, tab, comma or semicolon after the number"},
      {"1 inf\n", {}, "d:1:3: not a finite number"},
      {"1 -Infinity\n", {}, "d:1:3: not a finite number"},
      {"1 1e39\n", {}, "d:1:3: number beyond the single-precision range"},
      {"1 2\n1 x\n", {}, "d:2:3: expected a number"},
      {"1 2\n1 nanx\n", {}, "d:2:6: expected a blank, tab, comma or semicolon after the number"},
      {"1 2 3\n", {"4"}, "d: --columns: no column 4; the file has 3 columns"},
      {"1\n", {"0"}, "d: --columns: columns are counted from 1"},
      {"1 2\n",
       {"time"},
       "d: --columns: no header line names 'time'; choose the columns by number (1 to 2)"},
      {"a,,c\n1,2,3\n",
       {"a", "b"},
       "d: --columns: no column named 'b'; the header names a, (empty), c"},
      {"1 2\n", {"1", ""}, "d: --columns: an empty entry; give a column number or a header name"},
      {"", {}, "d: no data points"},
      {"x,y\n# nothing more\n", {}, "d: no data points"},
      // Two faults: the first in the file is named, whichever slice finds it.
      {"1 2\n\n3 4\n# c\nq 1\n9 x\n", {}, "d:5:1: expected a number"},
      {"1 2\n3 4\n5 6\n7 8\n9 10\n", {}, "d:4: too many points (at most 3)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    for (const std::size_t step : Sizes{1, 4096}) {
      for (const std::size_t threads : Sizes{1, 3}) {
        SCOPED_TRACE(testing::Message() << "step " << step << ", threads " << threads);
        // The limit of 3 points applies to every row here, so a text meant to show another fault
        // must reach it within three points. In "1 2\n\n3 4\n# c\nq 1\n9 x\n" the bad "q" is in
        // the third data row, before the limit can matter.
        const Table t = read_table(
            "d", from_text(row.text, step),
            {.columns = row.columns,
             .limits = {
                 .max_points = 3, .chunk_bytes = 8, .threads = threads, .min_part_bytes = 1}});
        EXPECT_EQ(t.error, row.error);
        // Nothing of the rows read before the fault is kept, so a caller never sees part of a
        // table next to an error.
        EXPECT_TRUE(t.columns.empty());
      }
    }
  }
}

// In relative mode each column stores its distance from a base held in double precision, and the
// subtraction has to come before the narrowing to float: 1766400060 - 1766400000 = 60 is exact,
// while the float nearest to 1766400060 is 1766400000.
TEST(ReadTable, RelativeModeKeepsTheSpreadThatSinglePrecisionLoses) {
  // Epoch seconds a minute apart: as floats they are 128 s apart at best.
  const std::string text =
      "t,v\n"
      "NaN,2.5\n"
      "1766400000,NaN\n"
      "1766400060,3\n"
      "1766400120.5,-0.5\n";
  for (const std::size_t threads : Sizes{1, 2}) {
    SCOPED_TRACE(threads);
    const Limits limits{.chunk_bytes = 8, .threads = threads, .min_part_bytes = 1};
    const Table t = read_table("d", from_text(text, 3), {.relative = true, .limits = limits});
    ASSERT_TRUE(t.ok()) << t.error;
    ASSERT_EQ(t.columns.size(), 2u);
    const Column& x = t.columns[0];
    EXPECT_EQ(x.base, 1766400000.0);  // the first finite value, not the first row's
    EXPECT_TRUE(same_values(x.values, {kNaN, 0, 60, 120.5f}));
    // The extremes are in the units of the file, not offsets from the base, and missing values
    // take no part. For the second column the offsets run from -3 to 0.5 around 2.5, so min is
    // -0.5 and max is 3.
    EXPECT_EQ(x.min, 1766400000.0);
    EXPECT_EQ(x.max, 1766400120.5);
    const Column& y = t.columns[1];
    EXPECT_EQ(y.base, 2.5);
    EXPECT_TRUE(same_values(y.values, {0, kNaN, 0.5f, -3}));
    EXPECT_EQ(y.min, -0.5);
    EXPECT_EQ(y.max, 3.0);

    // Read as they are, the same seconds collapse onto multiples of 128.
    const Table plain = read_table("d", from_text(text, 3), {.limits = limits});
    ASSERT_TRUE(plain.ok()) << plain.error;
    // Between 2^30 and 2^31 floats are 2^7 = 128 apart, and 1766400000 is a multiple of 128. An
    // excess of 60 is under half a step and rounds down; 120.5 is over half and rounds up to
    // 1766400128.
    EXPECT_TRUE(
        same_values(plain.columns[0].values, {kNaN, 1766400000.0f, 1766400000.0f, 1766400128.0f}));
    EXPECT_EQ(plain.columns[0].base, 0.0);
    EXPECT_EQ(plain.columns[0].max, 1766400128.0);  // the extremes of what is stored

    const Table far =
        read_table("d", from_text("0 0\n1e300 0\n", 3), {.relative = true, .limits = limits});
    // The base is 0 here, so the offset is 1e300 itself, past the largest float of about 3.4e38.
    // It is refused rather than stored as infinity, and the position is that of the value, not of
    // the base.
    EXPECT_EQ(far.error, "d:2:1: too far from the column's first value for single precision");
  }
  // The point numbers are a column like any other.
  const Table points = read_table("d", from_text("7\n8\n9\n", 2), {.relative = true});
  ASSERT_TRUE(points.ok()) << points.error;
  // The points 1, 2, 3 become base 1 and offsets 0, 1, 2, and max is still the last point number,
  // 3.
  EXPECT_EQ(points.columns[0].base, 1.0);
  EXPECT_TRUE(same_values(points.columns[0].values, {0, 1, 2}));
  EXPECT_EQ(points.columns[0].max, 3.0);
  EXPECT_TRUE(same_values(points.columns[1].values, {0, 1, 2}));
  EXPECT_EQ(points.columns[1].base, 7.0);
}

// Rows of every kind the fast paths take or hand back, many of them so that
// the slices of every chunk meet each kind somewhere: three columns with a
// header, or pairs (the rows the shortest path takes, and the ones it hands
// on). Returns the text; counts the rows and lines.
std::string mixed_rows(bool pairs, std::size_t& rows, std::size_t& lines) {
  std::string text = pairs ? "" : "\xEF\xBB\xBFt;a;b\r\n# units: s, V, V\n";
  // The header and the units line count as lines but not as rows, so the table form starts at 2.
  // Both counts are set here, whatever the caller passed in.
  lines = pairs ? 0 : 2;
  rows = 0;
  // The seed is fixed, so a failing input comes back on the next run of the same build.
  std::mt19937 random(7);
  const std::vector<std::string> pair_rows = {" 1 2",    "1,2 ",     "1\t 2\r",
                                              "+1 2",    "1 2 # c",  "1,",
                                              "NaN 2",   "1e5 -3;",  "0.12345678901234567890 1",
                                              "1;-.5",   "-0 1e-50", "1 , 2",
                                              "na,-nan", "7 8\r"};
  for (int i = 0; i < 3000; ++i) {
    // In the table form kinds 0 to 2 have shapes of their own and 3 to 7 share the last branch, so
    // about five draws in eight are plain rows. In the pair form kinds 2 to 7 pick from pair_rows.
    const std::uint32_t kind = random() % 8;
    const std::string t = std::to_string(i);
    ++rows;
    ++lines;
    if (kind == 1) {
      // Adds three lines without data: an empty one, one of blanks and a bare comment. The pass
      // has already counted one row and one line, so the row is taken back and two lines are
      // added.
      text += "\n   \r\n#\n";
      --rows;
      lines += 2;
    } else if (pairs) {
      std::string row = pair_rows[random() % pair_rows.size()];
      // Rows of one kind in a file: a semicolon where the rest has commas
      // would be a fault, so each row keeps its own.
      if (row.back() == ';') row.pop_back();
      text += kind == 0 ? t + " " + std::to_string(random() % 1000) + ".5\n" : row + "\n";
    } else if (kind == 0) {
      text += t + ";;NaN # gap\n";
    } else if (kind == 2) {
      text += t + " ; 1e-3;-2.5E1\r\n";
    } else {
      text += t + ";" + std::to_string(random() % 1000) + "." + std::to_string(random() % 100) +
              ";NA\n";
    }
  }
  return text;
}

TEST(ReadTable, ResultDoesNotDependOnChunksOrThreads) {
  for (const bool pairs : {false, true}) {
    std::size_t rows = 0;
    std::size_t lines = 0;
    const std::string text = mixed_rows(pairs, rows, lines);
    // The third column has to be asked for by name, since an empty choice would read only the
    // first two.
    const std::vector<std::string> columns =
        pairs ? std::vector<std::string>{} : std::vector<std::string>{"t", "a", "b"};
    const std::size_t width = pairs ? 2 : 3;
    for (const bool relative : {false, true}) {
      // One thread reads every line the careful way, the reference.
      const ReadOptions whole{.columns = columns, .relative = relative, .limits = {.threads = 1}};
      const Table want = read_table("d", from_text(text, 1 << 20), whole);
      ASSERT_TRUE(want.ok()) << want.error;
      ASSERT_EQ(want.columns.size(), width);
      // Ties the reference to the generator's own count, so a row lost or invented by the
      // one-thread read shows here instead of becoming the standard for the other reads.
      ASSERT_EQ(want.columns[0].values.size(), rows);
      for (const std::size_t step : Sizes{7, 4096}) {
        for (const std::size_t chunk : Sizes{16, 300, 1 << 16}) {
          for (const std::size_t threads : Sizes{2, 5}) {
            // The size told in advance is in turn absent, exact and far too small; none of them
            // may change the result.
            for (const std::size_t expected : Sizes{0, text.size(), 100}) {
              SCOPED_TRACE(testing::Message()
                           << "pairs " << pairs << ", relative " << relative << ", step " << step
                           << ", chunk " << chunk << ", threads " << threads << ", expected "
                           << expected);
              ReadOptions options = whole;
              options.limits = {.chunk_bytes = chunk, .threads = threads, .min_part_bytes = 1};
              const Table got = read_table("d", from_text(text, step), options, expected);
              ASSERT_TRUE(got.ok()) << got.error;
              ASSERT_EQ(got.columns.size(), width);
              for (std::size_t c = 0; c < width; ++c) {
                SCOPED_TRACE(c);
                const Values& w = want.columns[c].values;
                EXPECT_TRUE(
                    same_values(got.columns[c].values, std::vector<f32>(w.begin(), w.end())));
                // The extremes and the base must match exactly, not nearly. Each belongs to the
                // whole column, so a result that held for just one slice of the input would differ
                // here.
                EXPECT_EQ(got.columns[c].min, want.columns[c].min);
                EXPECT_EQ(got.columns[c].max, want.columns[c].max);
                EXPECT_EQ(got.columns[c].base, want.columns[c].base);
              }
            }
          }
        }
      }
      // A fault late in the file, and a second one after it: the first is
      // named, however the file is cut.
      const std::string bad = text + (pairs ? "1 x\n1\n" : "1;2;x\n1;2\n");
      for (const std::size_t chunk : Sizes{16, 1 << 16}) {
        for (const std::size_t threads : Sizes{1, 4}) {
          ReadOptions options = whole;
          options.limits = {.chunk_bytes = chunk, .threads = threads, .min_part_bytes = 1};
          // The text ends in a line end, so the first bad row is line lines + 1. Its "x" is byte 3
          // of "1 x" and byte 5 of "1;2;x". The row after it is at fault too, being short of
          // values, but must not be the one named.
          EXPECT_EQ(
              read_table("d", from_text(bad, 999), options).error,
              "d:" + std::to_string(lines + 1) + (pairs ? ":3" : ":5") + ": expected a number");
        }
      }
    }
  }
}

TEST(QuickDecimal, AgreesWithTheFullConverterBitForBit) {
  // Texts near the edges of the quick path: 19 and 20 digits, powers of ten
  // up to 10^±22 and past them, halves between two floats, subnormals.
  std::vector<std::string> texts = {"16777217",
                                    "16777219",
                                    "0.1",
                                    "1e22",
                                    "1e23",
                                    "1e-22",
                                    "9007199254740993",
                                    "9007199254740992",
                                    "1.00000005960464477539",
                                    "3.4028235e38",
                                    "3.4028236e38",
                                    "1.17549435e-38",
                                    "1e-40",
                                    "-0",
                                    "0e400",
                                    "1.e5",
                                    ".5",
                                    "-.5e-3",
                                    "12345678901234567890",
                                    "1234567890123456789",
                                    "0.000000000000000000001"};
  std::mt19937_64 random(11);
  for (int i = 0; i < 200000; ++i) {
    std::string t = random() % 2 ? "-" : "";
    const std::size_t digits = 1 + random() % 20;
    for (std::size_t d = 0; d < digits; ++d) t += static_cast<char>('0' + random() % 10);
    // The point goes in at most digits - 1 places from the end, so at least one digit stays before
    // it: "-123" can become "-123.", "-12.3" or "-1.23". Texts that start with the point come from
    // the fixed list.
    if (random() % 2) t.insert(t.size() - random() % digits, ".");
    // Exponents run from -30 to 30, on both sides of the 10^±22 edge. The cast comes before the
    // subtraction because the remainder is unsigned and would wrap below 30.
    if (random() % 2) t += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    const char* const end = t.data() + t.size();
    f32 quick32 = 0;
    f32 full32 = 0;
    // A null return offers no value, so there is nothing to compare. Otherwise both parsers must
    // stop at the same character as well as agree on the number, since the caller goes on reading
    // from there.
    if (const char* stop = detail::quick_decimal(t.data(), end, quick32)) {
      const auto [full_stop, ec] = fast_float::from_chars(t.data(), end, full32);
      ASSERT_EQ(stop, full_stop) << t;
      ASSERT_EQ(bits(quick32), bits(full32)) << t;
    }
    // Double precision has edges of its own: 9007199254740993 is 2^53 + 1, half-way between two
    // doubles, as 16777217 = 2^24 + 1 is between two floats.
    f64 quick64 = 0;
    f64 full64 = 0;
    if (const char* stop = detail::quick_decimal(t.data(), end, quick64)) {
      const auto [full_stop, ec] = fast_float::from_chars(t.data(), end, full64);
      ASSERT_EQ(stop, full_stop) << t;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(quick64), std::bit_cast<std::uint64_t>(full64)) << t;
    }
  }
}

// GoogleTest builds a new fixture object for each test, so each test has its own ScratchDir object
// for as long as it runs.
class LoadTable : public testing::Test {
 protected:
  const test_support::ScratchDir dir_{"xyplot_table_test"};
};

TEST_F(LoadTable, ReadsAFileOrStandardInputAndReportsWhatCannotBeRead) {
  const std::string good = (dir_ / "good.csv").string();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before load_table opens it.
  std::ofstream(good) << "t,v\n0,0.5\n1,\n";
  const Table t = load_table(good);
  ASSERT_TRUE(t.ok()) << t.error;
  EXPECT_TRUE(same_values(t.columns[1].values, {0.5f, kNaN}));

  // "-" is standard input: here a file put in its place for the call.
  const int saved = ::dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  const int file = ::open(good.c_str(), O_RDONLY);
  ASSERT_GE(file, 0);
  // Descriptor 0 now shares the open file, still at offset 0, so the descriptor from open can be
  // closed without ending the input.
  ASSERT_EQ(::dup2(file, STDIN_FILENO), STDIN_FILENO);
  ::close(file);
  const Table piped = load_table("-", {.columns = {"v"}});
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  // Checked only after standard input is back in place: a failed ASSERT returns at once, and
  // earlier it would leave the file as the input of the tests that follow.
  ASSERT_TRUE(piped.ok()) << piped.error;
  // Only "v" was chosen, so X is the point number and the values of the file are in columns[1].
  EXPECT_TRUE(piped.x_is_point_number);
  EXPECT_TRUE(same_values(piped.columns[1].values, {0.5f, kNaN}));

  const std::string bad = (dir_ / "bad.csv").string();
  std::ofstream(bad) << "t,v\n0,0.5\n1,x\n";
  EXPECT_EQ(load_table(bad).error, bad + ":3:3: expected a number");
  const std::string missing = (dir_ / "missing.txt").string();
  EXPECT_EQ(load_table(missing).error, missing + ": cannot open (No such file or directory)");
  // On Linux a directory can be opened for reading and it is the read that fails, hence a read
  // error and not "cannot open".
  EXPECT_EQ(load_table(dir_.string()).error, dir_.string() + ": read error (Is a directory)");
}

TEST_F(LoadTable, AFileReadInPiecesOnManyThreadsReadsAsOneThreadReadsIt) {
  // A regular file is read at offsets, a piece of each chunk by each
  // thread; the cut must not show, nor the first fault move.
  std::size_t rows = 0;
  std::size_t lines = 0;
  const std::string text = mixed_rows(false, rows, lines);
  const std::string path = (dir_ / "mixed.csv").string();
  // Binary mode keeps the mixed LF and CR LF line ends byte for byte, so the file and the string
  // in memory are the same input.
  std::ofstream(path, std::ios::binary) << text;
  const std::string bad_path = (dir_ / "bad.csv").string();
  std::ofstream(bad_path, std::ios::binary) << text << "1;2;x\n1;2\n";
  for (const bool relative : {false, true}) {
    const ReadOptions careful{
        .columns = {"t", "a", "b"}, .relative = relative, .limits = {.threads = 1}};
    // The reference comes from memory on one thread, so the comparison covers the reading of the
    // file as well as the cutting into pieces. The name "d" would show only in an error.
    const Table want = read_table("d", from_text(text, 1 << 20), careful);
    ASSERT_TRUE(want.ok()) << want.error;
    for (const std::size_t chunk : Sizes{16, 300, 1 << 16}) {
      for (const std::size_t threads : Sizes{2, 5}) {
        SCOPED_TRACE(testing::Message()
                     << "relative " << relative << ", chunk " << chunk << ", threads " << threads);
        ReadOptions options = careful;
        options.limits = {.chunk_bytes = chunk, .threads = threads, .min_part_bytes = 1};
        const Table got = load_table(path, options);
        ASSERT_TRUE(got.ok()) << got.error;
        ASSERT_EQ(got.columns.size(), want.columns.size());
        for (std::size_t c = 0; c < got.columns.size(); ++c) {
          const Values& w = want.columns[c].values;
          EXPECT_TRUE(same_values(got.columns[c].values, std::vector<f32>(w.begin(), w.end())));
          EXPECT_EQ(got.columns[c].min, want.columns[c].min);
          EXPECT_EQ(got.columns[c].max, want.columns[c].max);
        }
        // The pieces after the first fault may be parsed by other threads, and the last row is
        // faulty too, yet the message must name line lines + 1 for every chunk size and thread
        // count.
        EXPECT_EQ(load_table(bad_path, options).error,
                  bad_path + ":" + std::to_string(lines + 1) + ":5: expected a number");
      }
    }
  }
}

}  // namespace
}  // namespace xyplot
