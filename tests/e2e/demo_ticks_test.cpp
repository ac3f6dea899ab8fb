// Tick counts far beyond the pixels of an axis, through the built programs:
// every interval the counts give is drawn and labelled, the last label
// standing over the others on the emulated screen, and the trace holds
// every request.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::ScratchDir;

// The text of a snapshot's cell log from (column, row).
std::string cells(const std::string& log, int column, int row, std::size_t length) {
  std::istringstream lines(log);
  std::string line;
  for (int r = 0; std::getline(lines, line); ++r)
    if (r == row) return line.substr(static_cast<std::size_t>(column), length);
  return "(no row " + std::to_string(row) + ")";
}

std::size_t count_lines(const std::string& text, const std::string& wanted) {
  std::istringstream lines(text);
  std::size_t n = 0;
  for (std::string line; std::getline(lines, line);) n += line == wanted;
  return n;
}

TEST(DemoTicks, EveryIntervalIsDrawnAndTraced) {
  struct Cell {
    int column, row;
    const char* text;
  };
  struct Row {
    const char* name;
    const char* program;
    const char* input;
    Cell last_label;
    const char* setcur;  // the trace line of every label of the crowded axis
    std::size_t labels;
  };
  const Row rows[] = {
      // 1000 intervals of 1 on 543 pixels: a pixel step of 0, so 1001 labels
      // at (8, 22), the last KAVRIN(1000.0).
      {.name = "x",
       .program = "wabrin",
       .input = "1\nY\n0.,1000.,0.,1.\n1.,.5\nx\ny\nt\n\n\n",
       .last_label = {8, 22, "1000.0"},
       .setcur = "setcur 8 22",
       .labels = 1001},
      {.name = "y",
       .program = "wabrin",
       .input = "1\nY\n0.,1.,0.,1000.\n.5,1.\nx\ny\nt\n\n\n",
       .last_label = {2, 20, "1000.0"},
       .setcur = "setcur 2 20",
       .labels = 1001},
      // The blanks inside the first 13-column field are dropped: XTICK is
      // 0.102212229 and YTICK 4.79, so 11473.93 / 4.79 gives 2395 intervals.
      // The last value, 2395 x 4.79 - 3414.55, is written 8057.0.
      {.name = "wabrin1_y",
       .program = "wabrin1",
       .input = "1\nY\n-1.69668,-.367925,-3414.55,8059.38\n0.102212  2294.79\nx\ny\nt\n\n\n",
       .last_label = {2, 20, "8057.0"},
       .setcur = "setcur 2 20",
       .labels = 2396},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ScratchDir scratch(std::string("ticks-") + row.name);
    test_support::Options options;
    options.env = {{"WABRIN_DISPLAY", "none"},
                   {"WABRIN_SNAPSHOTS", (scratch / "shots").string()},
                   {"WABRIN_TRACE", (scratch / "trace.txt").string()}};
    const test_support::Result r =
        test_support::run(test_support::built_program(row.program), row.input, options);
    EXPECT_EQ(r.status(), 1) << r.err;  // the end of input at the next amplitude
    const std::string first_pause = read_file(scratch / "shots" / "screen-0001.txt");
    const Cell& at = row.last_label;
    EXPECT_EQ(cells(first_pause, at.column, at.row, std::string(at.text).size()), at.text);
    EXPECT_EQ(count_lines(read_file(scratch / "trace.txt"), row.setcur), row.labels);
  }
}

TEST(DemoTicks, AZeroStepDrawsNoTicksAndACountBeyond32BitsIsAnOverflow) {
  const ScratchDir scratch("ticks-zero-and-overflow");
  test_support::Options options;
  options.env = {{"WABRIN_DISPLAY", "none"}, {"WABRIN_SNAPSHOTS", (scratch / "shots").string()}};
  for (const char* program : {"wabrin", "wabrin1"}) {
    SCOPED_TRACE(program);
    fs::remove_all(scratch / "shots");
    // A zero X step: the graph goes on without X ticks; Y has its five.
    test_support::Result r = test_support::run(test_support::built_program(program),
                                               "1\nY\n0.,8.,-1.,1.\n0.,.5\nx\ny\nt\n\n\n", options);
    EXPECT_EQ(r.status(), 1);
    const std::string shot = read_file(scratch / "shots" / "screen-0001.txt");
    EXPECT_EQ(cells(shot, 0, 22, 80), std::string(80, ' '));
    EXPECT_EQ(cells(shot, 2, 20, 4), "-1.0");
    // 2147.49 / 0.001 is more than 2^31 thousandths.
    r = test_support::run(test_support::built_program(program),
                          "1\nY\n0.,2147.49,0.,1.\n.001,.5\nx\ny\nt\n\n\n", options);
    EXPECT_EQ(r.status(), 1);
    EXPECT_NE(r.err.find("\r\nvorne("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(") : run-time error F6099: $DEBUG\r\n"), std::string::npos) << r.err;
  }
}

}  // namespace
