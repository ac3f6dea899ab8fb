#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/types.h"
#include "tests/support/files.h"
#include "tools/xyplot/pairs.h"

namespace xyplot {
namespace {

using common::bits;
using common::u32;
using Sizes = std::initializer_list<std::size_t>;

TEST(ParseLine, AcceptsTheUsualForms) {
  struct Row {
    std::string_view line;
    u32 x;
    u32 y;
  };
  const Row rows[] = {
      {.line = "1 2", .x = bits(1.0f), .y = bits(2.0f)},
      {.line = "1\t\t2", .x = bits(1.0f), .y = bits(2.0f)},
      {.line = "1,2", .x = bits(1.0f), .y = bits(2.0f)},
      {.line = " \t1 ,\t2 \t", .x = bits(1.0f), .y = bits(2.0f)},
      {.line = "1 2\r", .x = bits(1.0f), .y = bits(2.0f)},
      {.line = "1e3 -2.5E-2", .x = bits(1000.0f), .y = bits(-0.025f)},
      {.line = "+1 +.5", .x = bits(1.0f), .y = bits(0.5f)},
      {.line = ".5,5.", .x = bits(0.5f), .y = bits(5.0f)},
      {.line = "-0 0", .x = 0x80000000u, .y = 0},
      // Correctly rounded once, from the decimal text: 0.1 is 0x3DCCCCCD, and
      // 16777217 = 2^24 + 1 lies half-way between two floats and goes to even.
      {.line = "0.1 16777217", .x = 0x3DCCCCCDu, .y = bits(16777216.0f)},
      {.line = "16777219 3.4028235e38", .x = bits(16777220.0f), .y = 0x7F7FFFFFu},
      // Below the smallest subnormal (2^-149 ~ 1.4e-45), halves and less
      // round to zero of the same sign; subnormals themselves are kept.
      {.line = "1e-50 -1e-50", .x = 0, .y = 0x80000000u},
      {.line = "7e-46 -0.000001e-300", .x = 0, .y = 0x80000000u},
      {.line = "1.4e-45 1e-40", .x = 1u, .y = bits(1e-40f)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const LineResult r = parse_line(row.line);
    ASSERT_EQ(r.kind, LineKind::pair) << r.reason;
    EXPECT_EQ(bits(r.x), row.x);
    EXPECT_EQ(bits(r.y), row.y);
  }
}

TEST(ParseLine, SkipsBlankAndCommentLines) {
  for (const std::string_view line : {"", "   ", "\t", "\r", "# x y", "  #", "#1 2"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(parse_line(line).kind, LineKind::skip);
  }
}

TEST(ParseLine, NamesTheFaultAndItsColumn) {
  struct Row {
    std::string_view line;
    std::size_t column;
    std::string_view reason;
  };
  const Row rows[] = {
      {.line = "1", .column = 2, .reason = "expected a second number"},
      {.line = "1 ,", .column = 4, .reason = "expected a second number"},
      {.line = "1 2 3", .column = 5, .reason = "unexpected text after the second number"},
      {.line = "1 2 # note", .column = 5, .reason = "unexpected text after the second number"},
      {.line = "x 2", .column = 1, .reason = "expected a number"},
      {.line = "  , 2", .column = 3, .reason = "expected a number"},
      {.line = "1 y", .column = 3, .reason = "expected a second number"},
      {.line = "1,,2", .column = 3, .reason = "expected a second number"},
      {.line = "1;2",
       .column = 2,
       .reason = "expected a blank, tab or comma after the first number"},
      // from_chars stops before a dangling exponent or a hex prefix.
      {.line = "1e 2",
       .column = 2,
       .reason = "expected a blank, tab or comma after the first number"},
      {.line = "0x10 1",
       .column = 2,
       .reason = "expected a blank, tab or comma after the first number"},
      {.line = "+-1 2", .column = 1, .reason = "expected a number"},
      {.line = "+ 2", .column = 1, .reason = "expected a number"},
      {.line = "inf 1", .column = 1, .reason = "not a finite number"},
      {.line = "1 -nan", .column = 3, .reason = "not a finite number"},
      {.line = "+infinity 1", .column = 1, .reason = "not a finite number"},
      {.line = "1e39 0", .column = 1, .reason = "number beyond the single-precision range"},
      {.line = "0 -1e4000", .column = 3, .reason = "number beyond the single-precision range"},
      {.line = "0 1234567890123456789012345678901234567890",
       .column = 3,
       .reason = "number beyond the single-precision range"},
      {.line = std::string_view("1\0 2", 4),
       .column = 2,
       .reason = "expected a blank, tab or comma after the first number"},
      {.line = "\x80\xff 1", .column = 1, .reason = "expected a number"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const LineResult r = parse_line(row.line);
    ASSERT_EQ(r.kind, LineKind::fault);
    EXPECT_EQ(r.column, row.column);
    EXPECT_EQ(r.reason, row.reason);
  }
}

// An in-memory input handed out at most `step` bytes per call.
ReadChunk from_text(const std::string& text, std::size_t step) {
  auto at = std::make_shared<std::size_t>(0);
  return [&text, step, at](std::span<char> buffer, std::string&) -> std::ptrdiff_t {
    const std::size_t n = std::min({step, buffer.size(), text.size() - *at});
    std::copy_n(text.data() + *at, n, buffer.data());
    *at += n;
    return static_cast<std::ptrdiff_t>(n);
  };
}

TEST(ReadPairs, ResultDoesNotDependOnHowTheInputArrives) {
  const std::string text =
      "\xEF\xBB\xBF# time  value\r\n"
      "0 1\r\n"
      "\r\n"
      "  1.5,-2e1\n"
      "\n"
      "# end of the first run\n"
      "2\t3.25\n"
      "1e-3 4";  // the last line has no line end
  const Values x = {0.0f, 1.5f, 2.0f, 1e-3f};
  const Values y = {1.0f, -20.0f, 3.25f, 4.0f};
  // A size told in advance that is right, too small or too large changes
  // where the points are kept, never what is read.
  const Sizes expected_sizes = {0, text.size(), 8, 1 << 20};
  for (const std::size_t step : Sizes{1, 2, 3, 5, 7, 16, 4096}) {
    for (const std::size_t chunk : Sizes{1, 4, 64}) {
      for (const std::size_t threads : Sizes{1, 2, 5}) {
        for (const std::size_t expected : expected_sizes) {
          SCOPED_TRACE(testing::Message() << "step " << step << ", chunk " << chunk << ", threads "
                                          << threads << ", expected " << expected);
          const Loaded loaded =
              read_pairs("t", from_text(text, step),
                         {.chunk_bytes = chunk, .threads = threads, .min_part_bytes = 1}, expected);
          ASSERT_TRUE(loaded.ok()) << loaded.error;
          EXPECT_EQ(loaded.x, x);
          EXPECT_EQ(loaded.y, y);
        }
      }
    }
  }
}

TEST(ReadPairs, FaultsNameFileLineAndColumn) {
  struct Row {
    std::string text;
    std::string error;
  };
  const Row rows[] = {
      {.text = "1 2\n# c\n\n3 x\n4 5\n", .error = "d.txt:4:3: expected a second number"},
      {.text = "1 2\n3 4 5", .error = "d.txt:2:5: unexpected text after the second number"},
      // The mark is part of the line as stored, so columns count it.
      {.text = "\xEF\xBB\xBFx 1\n", .error = "d.txt:1:4: expected a number"},
      {.text = "", .error = "d.txt: no data points"},
      {.text = "# only\n\n  \r\n", .error = "d.txt: no data points"},
      {.text = "1 2\n123456789 1\n", .error = "d.txt:2: line too long"},
      {.text = "1 2\n1234567890123", .error = "d.txt:2: line too long"},
      // An overlong line is refused even while its end is still unread.
      {.text = "1 2\n" + std::string(100, '1'), .error = "d.txt:2: line too long"},
      {.text = "1 2\n3 4\n# c\n5 6\n", .error = "d.txt:4: too many points (at most 2)"},
      // Two faults: the first in the file is named, whichever slice finds it.
      {.text = "1 2\n#\n\n3 4\n\nq 1\n7 x\n", .error = "d.txt:6:1: expected a number"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    for (const std::size_t step : Sizes{1, 3, 4096}) {
      for (const std::size_t threads : Sizes{1, 3}) {
        SCOPED_TRACE(testing::Message() << "step " << step << ", threads " << threads);
        const Loaded loaded = read_pairs("d.txt", from_text(row.text, step),
                                         {.max_points = 2,
                                          .max_line_bytes = 8,
                                          .chunk_bytes = 16,
                                          .threads = threads,
                                          .min_part_bytes = 1});
        EXPECT_EQ(loaded.error, row.error);
        EXPECT_TRUE(loaded.x.empty());
        EXPECT_TRUE(loaded.y.empty());
      }
    }
  }
}

TEST(ReadPairs, InputWithoutLineEndsStopsWithBoundedMemory) {
  // A reader that never ends: only the line limit can stop it.
  std::size_t served = 0;
  const ReadChunk endless = [&served](std::span<char> buffer, std::string&) {
    std::fill(buffer.begin(), buffer.end(), '7');
    served += buffer.size();
    return static_cast<std::ptrdiff_t>(buffer.size());
  };
  const Loaded loaded = read_pairs("zero", endless, {.max_line_bytes = 100, .chunk_bytes = 64});
  EXPECT_EQ(loaded.error, "zero:1: line too long");
  EXPECT_LE(served, 100u + 64u + 64u);
}

TEST(ReadPairs, ReadFailureIsReportedNotTakenForTheEnd) {
  int calls = 0;
  const ReadChunk failing = [&calls](std::span<char> buffer, std::string& why) -> std::ptrdiff_t {
    if (calls++ == 0) {
      const std::string_view first = "1 2\n3 4\n";
      std::copy(first.begin(), first.end(), buffer.begin());
      return static_cast<std::ptrdiff_t>(first.size());
    }
    why = "Input/output error";
    return -1;
  };
  const Loaded loaded = read_pairs("disk", failing);
  EXPECT_EQ(loaded.error, "disk: read error (Input/output error)");
  EXPECT_TRUE(loaded.x.empty());
}

TEST(ReadPairs, ManyPointsCrossTheStorageBlocksInOrder) {
  // 700 001 pairs span several blocks of 2^18 and many slices for the
  // threads; every value is an integer below 2^24, so each reads back exactly.
  constexpr int kCount = 700001;
  std::string text;
  text.reserve(kCount * 16);
  for (int i = 0; i < kCount; ++i) {
    text += std::to_string(i);
    text += ' ';
    text += std::to_string(-3 * i);
    text += '\n';
  }
  // Told a size that holds only half of them (4 bytes a point at least),
  // the reader keeps the first half in one array and the rest in blocks;
  // told the true size, the threads copy their slices into one array; told
  // nothing, everything goes to blocks.
  for (const std::size_t expected : Sizes{2 * kCount, text.size(), 0}) {
    SCOPED_TRACE(expected);
    const Loaded loaded = read_pairs("big", from_text(text, 1 << 20), {}, expected);
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    ASSERT_EQ(loaded.x.size(), static_cast<std::size_t>(kCount));
    ASSERT_EQ(loaded.y.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
      if (loaded.x[static_cast<std::size_t>(i)] != static_cast<f32>(i) ||
          loaded.y[static_cast<std::size_t>(i)] != static_cast<f32>(-3 * i)) {
        FAIL() << "point " << i << " is (" << loaded.x[static_cast<std::size_t>(i)] << ", "
               << loaded.y[static_cast<std::size_t>(i)] << ")";
      }
    }
  }
}

class LoadFile : public testing::Test {
 protected:
  const test_support::ScratchDir dir_{"xyplot_pairs_test"};
};

TEST_F(LoadFile, ReadsAFileAndReportsWhatCannotBeRead) {
  const std::string good = (dir_ / "good.txt").string();
  std::ofstream(good) << "# t v\n0 0.5\n1 -0.5\n";
  const Loaded loaded = load_file(good);
  ASSERT_TRUE(loaded.ok()) << loaded.error;
  EXPECT_EQ(loaded.x, (Values{0.0f, 1.0f}));
  EXPECT_EQ(loaded.y, (Values{0.5f, -0.5f}));

  const std::string missing = (dir_ / "missing.txt").string();
  EXPECT_EQ(load_file(missing).error, missing + ": cannot open (No such file or directory)");
  EXPECT_EQ(load_file(dir_.string()).error, dir_.string() + ": read error (Is a directory)");
}

}  // namespace
}  // namespace xyplot
