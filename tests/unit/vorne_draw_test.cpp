#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/unit/vorne_fixture.h"
#include "vorne/phases.h"

namespace vorne {
namespace {

using testing_support::Rig;
using testing_support::Sine;

const demo::Profile* const kBuilds[] = {&demo::kWabrin, &demo::kWabrin1};

// The fixed plot area and the frame that the dialogue derives from it.
void set_frame(PLTSTA& s, i32 right = 607, i32 bottom = 167) {
  s.IXL = 64;
  s.IYT = 16;
  s.IXR = 607;
  s.IYB = 167;
  s.IFXL = 64;
  s.IFYT = 16;
  s.IFXR = right;
  s.IFYB = bottom;
  s.LABLEN = 16;
}

void draw_frame(Rig& rig) {
  detail::Parts p{rig.profile.plot, rig.console, rig.video, rig.kavrin, rig.plot.state_for_test()};
  detail::frame_and_ticks(p);
}

// Columns lit on one pixel row, and rows lit in one pixel column.
std::set<int> lit_columns(const test_support::RecordingBios& bios, int row) {
  std::set<int> out;
  for (int x = 0; x < 640; ++x)
    if (bios.lit(x, row)) out.insert(x);
  return out;
}
std::set<int> lit_rows(const test_support::RecordingBios& bios, int column) {
  std::set<int> out;
  for (int y = 0; y < 200; ++y)
    if (bios.lit(column, y)) out.insert(y);
  return out;
}

TEST(VorneArithmetic, TickCountsAndLabelCells) {
  struct Count {
    f32 low, high, tick;
    std::optional<i32> expected;  // nullopt: the count passes 32 bits, F6099
  };
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  const Count counts[] = {
      {0, 8, 2, 4},
      {-1, 1, 0.5f, 4},
      {0, 6.5f, 0.5f, 13},
      {0, 9, 2, 4},
      {0, 1, 2, 0},
      {0, 3.99f, 1, 3},
      {0, 8, -2, -4},
      // More intervals than the axis has pixels are all drawn.
      {0, 1000, 1, 1000},
      {-3414.55f, 8059.38f, 4.79f, 2395},
      // 0.001f is a little above 1/1000: 2146999898 thousandths.
      {0, 2147, 0.001f, 2146999},
      // The last counts below 2^31 thousandths and the first beyond, both ways.
      {0, 2147.48f, 0.001f, 2147479},
      {0, 2147.49f, 0.001f, std::nullopt},
      {0, -2147.48f, 0.001f, -2147479},
      {0, -2147.49f, 0.001f, std::nullopt},
      {0, 1000, -0.0000001f, std::nullopt},
      {0, 1000, std::numeric_limits<f32>::denorm_min(), std::nullopt},
      // A zero step has no count: no ticks on that axis.
      {0, 1000, 0, detail::kNoTicks},
      {0, 1000, -0.0f, detail::kNoTicks},
      {0, -1000, 0, detail::kNoTicks},
      {2, 2, 0, detail::kNoTicks},
      {0, 1, nan, detail::kNoTicks},
  };
  for (const Count& c : counts) {
    SCOPED_TRACE(testing::Message() << c.low << " to " << c.high << " step " << c.tick);
    if (c.expected) {
      EXPECT_EQ(detail::tick_count(c.low, c.high, c.tick, common::here("t")), *c.expected);
      continue;
    }
    try {
      (void)detail::tick_count(c.low, c.high, c.tick, common::here("t"));
      ADD_FAILURE() << "no overflow reported";
    } catch (const common::FatalError& e) {
      EXPECT_EQ(e.number, common::err::F6099);
      EXPECT_EQ(e.statement, common::Statement::debug);
    }
  }
  // The cell whose left edge is nearest the mark; halves go right.
  struct Cell {
    i32 mark_px, column;
  };
  for (const Cell& c :
       {Cell{64, 8}, Cell{199, 25}, Cell{597, 75}, Cell{604, 76}, Cell{603, 75}, Cell{-4, -1}}) {
    SCOPED_TRACE(c.mark_px);
    EXPECT_EQ(detail::x_label_column(c.mark_px), c.column);
  }
  EXPECT_EQ(detail::y_label_row(20.0f, 37), 15);  // 20 - 4.625, truncated
  EXPECT_EQ(detail::y_label_row(20.0f, 148), 1);
  EXPECT_EQ(detail::label_row_base(16, 166, common::here("t")), 20.0f);  // 150 / 8 = 18.75
}

TEST(VorneTicks, XMarksAndLabels) {
  struct Label {
    int column;
    const char* text;
  };
  struct Row {
    f32 XMIN, XMAX, XTICK;
    i32 IXTICK;
    std::vector<int> marks;
    std::vector<Label> labels;
  };
  const Row rows[] = {
      {.XMIN = 0,
       .XMAX = 8,
       .XTICK = 2,
       .IXTICK = 135,
       .marks = {64, 199, 334, 469, 604},
       .labels = {{8, "0 "}, {25, "2.0 "}, {42, "4.0 "}, {59, "6.0 "}, {76, "8.0 "}}},
      {.XMIN = 0,
       .XMAX = 6.5f,
       .XTICK = 0.5f,
       .IXTICK = 41,
       .marks = {64, 105, 146, 187, 228, 269, 310, 351, 392, 433, 474, 515, 556, 597},
       .labels = {{8, "0 "},
                  {13, ".5 "},
                  {18, "1.0 "},
                  {23, "1.5 "},
                  {29, "2.0 "},
                  {34, "2.5 "},
                  {39, "3.0 "},
                  {44, "3.5 "},
                  {49, "4.0 "},
                  {54, "4.5 "},
                  {59, "5.0 "},
                  {64, "5.5 "},
                  {70, "6.0 "},
                  {75, "6.5 "}}},
      // 0 to 9 in steps of 2 is 4.5 steps: four intervals, none on the edge.
      {.XMIN = 0,
       .XMAX = 9,
       .XTICK = 2,
       .IXTICK = 120,
       .marks = {64, 184, 304, 424, 544},
       .labels = {{8, "0 "}, {23, "2.0 "}, {38, "4.0 "}}},
      // A step larger than the range: one mark on the left edge, labelled XMIN.
      {.XMIN = 0, .XMAX = 1, .XTICK = 2, .IXTICK = 1086, .marks = {64}, .labels = {{8, "0 "}}},
      // 3.99 steps are three intervals.
      {.XMIN = 0,
       .XMAX = 3.99f,
       .XTICK = 1,
       .IXTICK = 136,
       .marks = {64, 200, 336, 472},
       .labels = {{59, "3.0 "}}},
      // Step and range of opposite signs: no marks, no labels.
      {.XMIN = 0, .XMAX = 8, .XTICK = -2, .IXTICK = -135, .marks = {}, .labels = {}},
  };
  for (const demo::Profile* build : kBuilds) {
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << build->module << ": " << row.XMIN << " to " << row.XMAX
                                      << " step " << row.XTICK);
      Rig rig(*build);
      PLTSTA& s = rig.plot.state_for_test();
      set_frame(s);
      s.XMIN = row.XMIN;
      s.XMAX = row.XMAX;
      s.XTICK = row.XTICK;
      s.IXTICK = row.IXTICK;
      s.YMIN = 0;  // no Y ticks: a negative count
      s.YMAX = 1;
      s.YTICK = -1;
      draw_frame(rig);
      std::set<int> expected(row.marks.begin(), row.marks.end());
      expected.insert({64, 607});  // the left and right edges cross the marks' top row
      EXPECT_EQ(lit_columns(rig.bios, 159), expected);
      EXPECT_TRUE(lit_columns(rig.bios, 158).size() == 2u) << "marks are 8 pixels high";
      for (const Label& label : row.labels) {
        EXPECT_EQ(rig.bios.row_text(22, label.column, static_cast<int>(std::strlen(label.text))),
                  label.text)
            << "column " << label.column;
      }
      if (row.labels.empty()) {
        EXPECT_EQ(rig.bios.row_text(22), std::string(80, ' '));
      }
    }
  }
}

TEST(VorneTicks, YMarksAndLabelsRunOppositeWays) {
  // Marks from the top down, labels from the bottom up: -1 on row 20 (the
  // row base 20.0), then 15, 10, 6 and 1.
  Rig rig(demo::kWabrin);
  PLTSTA& s = rig.plot.state_for_test();
  set_frame(s);
  s.XMIN = 0;
  s.XMAX = 1;
  s.XTICK = -1;
  s.YMIN = -1;
  s.YMAX = 1;
  s.YTICK = 0.5f;
  s.IYTICK = 37;
  draw_frame(rig);
  EXPECT_EQ(lit_rows(rig.bios, 72), (std::set<int>{16, 53, 90, 127, 164, 167}));
  EXPECT_EQ(detail::label_row_base(16, 167, common::here("t")), 20.0f);
  EXPECT_EQ(rig.bios.row_text(20, 2, 5), "-1.0 ");
  EXPECT_EQ(rig.bios.row_text(15, 2, 4), "-.5 ");
  EXPECT_EQ(rig.bios.row_text(10, 2, 2), "0 ");
  EXPECT_EQ(rig.bios.row_text(6, 2, 3), ".5 ");
  EXPECT_EQ(rig.bios.row_text(1, 2, 4), "1.0 ");
}

TEST(VorneTicks, FrameIsDrawnFirstAndEveryCallIsCounted) {
  // Frame (4 lines) and 14 + 5 marks, then 14 + 5 labels: the amplitude-1 graph.
  Rig rig(demo::kWabrin);
  PLTSTA& s = rig.plot.state_for_test();
  set_frame(s);
  s.XMIN = 0;
  s.XMAX = 6.5f;
  s.XTICK = 0.5f;
  s.IXTICK = 41;
  s.YMIN = -1;
  s.YMAX = 1;
  s.YTICK = 0.5f;
  s.IYTICK = 37;
  draw_frame(rig);
  EXPECT_EQ(rig.bios.batches(), 4 + 14 + 5);
  const auto& requests = rig.bios.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front(),
            (test_support::BiosRequest{test_support::BiosRequest::Kind::mode, 6, 0}));
  // The first line is the bottom edge, drawn left to right.
  ASSERT_GT(requests.size(), 1u);
  EXPECT_EQ(requests[1],
            (test_support::BiosRequest{test_support::BiosRequest::Kind::dot, 64, 167}));
}

TEST(VorneTicks, EveryIntervalIsDrawnAndAZeroStepDrawsNone) {
  // 0 to 1000 in steps of 1 is 1001 marks and labels, a pixel step of 0
  // (543 / 1000 of a pixel per unit): all on the left edge, the last label
  // written over the others. A step of zero draws nothing on its axis.
  struct Row {
    f32 XTICK;
    int marks;
    const char* row22;  // from column 8
  };
  for (const demo::Profile* build : kBuilds) {
    for (const Row& row :
         {Row{1, 1001, "1000.0  "}, Row{0, 0, "        "}, Row{-0.0f, 0, "        "}}) {
      SCOPED_TRACE(testing::Message() << build->module << " step " << row.XTICK);
      Rig rig(*build);
      PLTSTA& s = rig.plot.state_for_test();
      set_frame(s);
      s.XMIN = 0;
      s.XMAX = 1000;
      s.XTICK = row.XTICK;
      s.IXTICK = 0;
      s.YMIN = 0;
      s.YMAX = 1;
      s.YTICK = -1;
      draw_frame(rig);
      EXPECT_EQ(rig.bios.batches(), 4 + row.marks);
      EXPECT_EQ(rig.bios.row_text(22, 8, 8), row.row22);
    }
  }
}

TEST(VorneTicks, OverflowOfAMarkPositionIsF6099) {
  Rig rig(demo::kWabrin);
  PLTSTA& s = rig.plot.state_for_test();
  set_frame(s);
  s.XMIN = 0;
  s.XMAX = 6.5f;
  s.XTICK = 0.5f;
  s.IXTICK = 200000000;  // 11 x 2E8 passes 2^31
  try {
    draw_frame(rig);
    ADD_FAILURE() << "no overflow reported";
  } catch (const common::FatalError& e) {
    EXPECT_EQ(e.number, common::err::F6099);
    EXPECT_EQ(e.statement, common::Statement::debug);
    ASSERT_TRUE(e.where);
    EXPECT_EQ(e.where->module, "vorne");
  }
}

// The curve alone on the axes of the amplitude-1 graph.
struct CurveRig : Rig {
  explicit CurveRig(const demo::Profile& build, f32 xmin = 0, f32 xmax = 6.5f, f32 ymin = -1,
                    f32 ymax = 1)
      : Rig(build) {
    PLTSTA& s = plot.state_for_test();
    set_frame(s);
    s.XMIN = xmin;
    s.XMAX = xmax;
    s.YMIN = ymin;
    s.YMAX = ymax;
  }
  void draw(std::span<const f32> X, std::span<const f32> Y, i32 N) {
    const detail::Points xs(X, profile.plot.array_bound);
    const detail::Points ys(Y, profile.plot.array_bound);
    detail::curve(plot.state(), profile.plot, video, xs, ys, N);
  }
};

TEST(VorneCurve, CornersOfTheAxesLandOnTheFrameCorners) {
  for (const demo::Profile* build : kBuilds) {
    SCOPED_TRACE(build->module);
    CurveRig rig(*build);
    const std::vector<f32> X{0, 6.5f};
    const std::vector<f32> Y{-1, 1};
    rig.draw(X, Y, 2);
    const auto dots = rig.bios.dots();
    ASSERT_EQ(dots.size(), 544u);
    EXPECT_EQ(dots.front().x, 64);
    EXPECT_EQ(dots.front().y, 167);
    EXPECT_EQ(dots.back().x, 607);
    EXPECT_EQ(dots.back().y, 16);
  }
}

TEST(VorneCurve, PointCountsBelowTwoDrawNothing) {
  for (const demo::Profile* build : kBuilds) {
    for (const i32 N : {1, 0, -5}) {
      SCOPED_TRACE(testing::Message() << build->module << " N=" << N);
      CurveRig rig(*build);
      const Sine data(1.0f);
      rig.draw(data.X, data.Y, N);
      EXPECT_EQ(rig.bios.batches(), 0);
    }
  }
}

TEST(VorneCurve, PointsBeyondTheAxesAreHeldToTheFrameOnlyInTheClampingBuild) {
  // Own scales narrower than the data: 1 to 5 and -0.5 to 0.5.
  struct Row {
    const demo::Profile* build;
    bool outside_expected;
  };
  for (const Row& row : {Row{&demo::kWabrin, false}, Row{&demo::kWabrin1, true}}) {
    SCOPED_TRACE(row.build->module);
    CurveRig rig(*row.build, 1, 5, -0.5f, 0.5f);
    const Sine data(1.0f);
    rig.draw(data.X, data.Y, 101);
    bool outside = false;
    for (const auto& d : rig.bios.dots())
      outside = outside || d.x < 64 || d.x > 607 || d.y < 16 || d.y > 167;
    EXPECT_EQ(outside, row.outside_expected);
    EXPECT_EQ(rig.bios.batches(), 100);
  }
}

TEST(VorneCurve, PositionsBeyondThirtyTwoBitsAndNonFiniteValuesAreSafe) {
  const f32 inf = std::numeric_limits<f32>::infinity();
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  for (const demo::Profile* build : kBuilds) {
    SCOPED_TRACE(build->module);
    CurveRig rig(*build);
    const std::vector<f32> X{0, 1e30f, -1e30f, inf, nan, 3, -inf, 2};
    const std::vector<f32> Y{0, -1e30f, 1e30f, -inf, 0, nan, inf, 0.5f};
    EXPECT_NO_THROW(rig.draw(X, Y, static_cast<i32>(X.size())));
    EXPECT_EQ(rig.bios.batches(), 7);
    if (build->plot.clamp_to_frame) {
      for (const auto& d : rig.bios.dots()) {
        EXPECT_TRUE(d.x >= 64 && d.x <= 607 && d.y >= 16 && d.y <= 167) << d.x << "," << d.y;
      }
    }
  }
  EXPECT_EQ(detail::position_i32(1e300), 1 << 30);
  EXPECT_EQ(detail::position_i32(-1e300), -(1 << 30));
  EXPECT_EQ(detail::position_i32(std::numeric_limits<common::f64>::quiet_NaN()), 0);
  EXPECT_EQ(detail::position_i32(-2147483648.5), -2147483647 - 1);
}

TEST(VorneCurve, ZeroDivisorDrawsNoCurve) {
  // A record that no PLOTXY has filled (all zero), or axes of no width.
  for (const demo::Profile* build : kBuilds) {
    SCOPED_TRACE(build->module);
    Rig rig(*build);
    const Sine data(1.0f);
    const detail::Points xs(data.X, 0);
    detail::curve(rig.plot.state(), build->plot, rig.video, xs, xs, 101);
    EXPECT_EQ(rig.bios.batches(), 0);
    CurveRig flat(*build, 2, 2);
    flat.draw(data.X, data.Y, 101);
    EXPECT_EQ(flat.bios.batches(), 0);
  }
}

// The line of a statement in this project's own source, for the one report
// whose real line number is pinned.
i32 source_line(const std::string& file, const std::string& statement) {
  std::ifstream in(std::string(WABRIN_SOURCE_DIR) + "/" + file);
  std::string line;
  for (i32 number = 1; std::getline(in, line); ++number)
    if (line.find(statement) != std::string::npos) return number;
  return -1;
}

TEST(VorneCurve, SubscriptBeyondTheDeclaredArraysIsF6096AfterPoint101) {
  // 102 points in the build with 101 declared elements: 100 lines, then the
  // read of point 102 stops the program.
  CurveRig rig(demo::kWabrin1);
  std::vector<f32> X(151, 1.0f);
  std::vector<f32> Y(151, 0.0f);
  try {
    rig.draw(X, Y, 102);
    ADD_FAILURE() << "no subscript error";
  } catch (const common::FatalError& e) {
    EXPECT_EQ(e.number, common::err::F6096);
    ASSERT_TRUE(e.where);
    EXPECT_EQ(e.where->module, "vorne");
    EXPECT_EQ(e.where->line,
              source_line("vorne/curve.cpp", "const f64 x = wide(X(i, here(kModule)));"));
    EXPECT_EQ(common::fatal_report(e),
              "\r\nvorne(" + std::to_string(e.where->line) +
                  ") : run-time error F6096: $DEBUG\r\n- array subscript out of bounds\r\n");
  }
  EXPECT_EQ(rig.bios.batches(), 100);
  // The other build has no declared bound.
  CurveRig open(demo::kWabrin);
  EXPECT_NO_THROW(open.draw(X, Y, 102));
  EXPECT_EQ(open.bios.batches(), 101);
}

TEST(VorneEntries, SubscriptErrorInTheScanStopsBeforeAnythingIsDrawn) {
  Rig rig(demo::kWabrin1, {"N"});
  std::vector<f32> X(151, 1.0f);
  try {
    rig.plot.PLOTXY(X, X, 102);
    ADD_FAILURE() << "no subscript error";
  } catch (const common::FatalError& e) {
    EXPECT_EQ(e.number, common::err::F6096);
  }
  EXPECT_EQ(rig.bios.mode(), 0);
  Rig fine(demo::kWabrin1, {"N", "", "", "", ""});
  EXPECT_NO_THROW(fine.plot.PLOTXY(X, X, 101));
}

TEST(VorneEntries, PlotOverlayOverlayEnd) {
  // Three curves on one frame, three pauses, then text mode at once.
  for (const demo::Profile* build : kBuilds) {
    SCOPED_TRACE(build->module);
    Rig rig(*build, {"N", "x", "y", "title", "", "", ""});
    const Sine first(1.0f);
    const Sine second(1.0f, 2.0);
    const Sine third(0.5f, 3.0);
    rig.plot.PLOTXY(first.X, first.Y, 101);
    const int after_plot = rig.bios.lit_count();
    rig.plot.OVERXY(second.X, second.Y, 101);
    const int after_second = rig.bios.lit_count();
    rig.plot.OVERXY(third.X, third.Y, 101);
    EXPECT_LT(after_plot, after_second);
    EXPECT_LT(after_second, rig.bios.lit_count());
    EXPECT_EQ(rig.bios.mode(), video::kModeGraphics);
    EXPECT_EQ(rig.bios.cursor().row, 0);
    std::size_t pauses = 0;
    // Each pause: the open line ended, then the one-blank message.
    for (std::size_t at = 0; (at = rig.host.output().find("\r\n \r\n", at)) != std::string::npos;
         ++at)
      ++pauses;
    EXPECT_EQ(pauses, 3u);
    EXPECT_EQ(rig.host.unread(), "");
    rig.plot.PLTEND();
    rig.plot.PLTEND();
    EXPECT_EQ(rig.bios.mode(), video::kModeText);
    EXPECT_EQ(rig.bios.lit_count(), 0);
  }
}

TEST(VorneEntries, OverlayBeforeAnyPlotOnlyPauses) {
  Rig rig(demo::kWabrin, {""});
  const Sine data(1.0f);
  rig.plot.OVERXY(data.X, data.Y, 101);
  EXPECT_EQ(rig.bios.batches(), 0);
  EXPECT_EQ(rig.host.output(), " \r\n");
}

TEST(VorneEntries, TextsOfTheGraph) {
  // X label on row 24 from column 30, Y label down column 0 from row 7,
  // title on row 0 from column 28 (wabrin1: 16 characters from 30).
  struct Row {
    const demo::Profile* build;
    int title_column;
    std::string title;
  };
  for (const Row& row : {Row{&demo::kWabrin, 28, "A TITLE OF 24 CHARACTERS"},
                         Row{&demo::kWabrin1, 30, "A TITLE OF 24 CH"}}) {
    SCOPED_TRACE(row.build->module);
    Rig rig(*row.build, {"N", "Time", "Volts", "A TITLE OF 24 CHARACTERS", ""});
    const Sine data(1.0f);
    rig.plot.PLOTXY(data.X, data.Y, 101);
    EXPECT_EQ(rig.bios.row_text(24, 30, 16), "Time            ");
    EXPECT_EQ(rig.bios.row_text(0, row.title_column, static_cast<int>(row.title.size())),
              row.title);
    std::string down;
    for (int r = 7; r < 12; ++r) down.push_back(static_cast<char>(rig.bios.cell(r, 0)));
    EXPECT_EQ(down, "Volts");
    // The trailing blanks are written too: the cells hold blanks, not nothing.
    EXPECT_EQ(rig.bios.cell(24, 45), ' ');
    EXPECT_EQ(rig.bios.cell(22, 0), ' ');
    // Cursor parked at the top-left before the pause.
    EXPECT_EQ(rig.bios.cursor().row, 0);
    EXPECT_EQ(rig.bios.cursor().column, 0);
  }
}

}  // namespace
}  // namespace vorne
