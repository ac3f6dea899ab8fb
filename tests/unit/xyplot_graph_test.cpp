// The graph side of xyplot: the answer lines it types into the dialogue,
// the host that answers for it, and the own scales it chooses to be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "console/console.h"
#include "demo/package.h"
#include "tests/support/recording_bios.h"
#include "tests/support/scripted_host.h"
#include "tools/xyplot/answering_host.h"
#include "tools/xyplot/axes.h"
#include "tools/xyplot/fields.h"
#include "tools/xyplot/graph.h"
#include "tools/xyplot/layout.h"

namespace {

using common::f32;
using common::f64;
using test_support::ScriptedHost;
using xyplot::Axis;

// What the dialogue's real fields read from one answer line.
std::array<f32, 4> read_back(const std::string& line) {
  ScriptedHost host({line});
  console::Console console(demo::kWabrin.console, host);
  std::array<f32, 4> v{-1, -1, -1, -1};
  const std::array<console::FormatItem, 1> format{
      console::RealField{.repeat = 5, .width = 13, .decimals = 6}};
  const std::array<console::Target, 4> targets{&v[0], &v[1], &v[2], &v[3]};
  console.read_formatted(format, targets, common::here("test"));
  return v;
}

TEST(XyplotFields, ValuesReadBackExactlyInThirteenCharacters) {
  struct Row {
    f32 value;
    std::string text;
  };
  // The shortest form wins: a point, a bare-sign exponent, or the six
  // implied decimals of a field without a point (1+9 is 1 × 10^3).
  const Row rows[] = {
      {0.0f, "0."},
      {-0.0f, "0."},
      {1.0f, "1."},
      {1000.0f, "1+9"},
      {0.5f, ".5"},
      {-2.5f, "-2.5"},
      {0.000001f, "1"},
      {1e-7f, "1-1"},
      {1e30f, "1+36"},
      {20261220.0f, "20261220."},
      {std::numeric_limits<f32>::max(), "34028234+37"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(xyplot::real_text(row.value), row.text);
  }
  EXPECT_EQ(xyplot::real_text(std::numeric_limits<f32>::infinity()), "");
  // Every float read back bit for bit (a zero as +0): a sample across all
  // patterns, and the extremes, through the console's own field reader.
  std::vector<f32> values = {std::numeric_limits<f32>::denorm_min(),
                             -std::numeric_limits<f32>::denorm_min(),
                             std::numeric_limits<f32>::min(),
                             -std::numeric_limits<f32>::max(),
                             0.1f,
                             0.2f,
                             0.3f,
                             1.0f / 3.0f,
                             16777217.0f};
  for (std::uint64_t b = 0; b < 0x100000000ull; b += 0x10001ull * 7) {
    const f32 v = std::bit_cast<f32>(static_cast<std::uint32_t>(b));
    if (std::isfinite(v)) values.push_back(v);
  }
  for (std::size_t i = 0; i < values.size(); i += 4) {
    std::array<f32, 4> four{};
    for (std::size_t k = 0; k < 4; ++k) four[k] = values[std::min(i + k, values.size() - 1)];
    for (const f32 v : four) ASSERT_LE(xyplot::real_text(v).size(), xyplot::kFieldWidth) << v;
    const std::array<f32, 4> got = read_back(xyplot::real_fields(four));
    for (std::size_t k = 0; k < 4; ++k) {
      const f32 want = four[k] == 0 ? 0.0f : four[k];
      ASSERT_EQ(std::bit_cast<std::uint32_t>(got[k]), std::bit_cast<std::uint32_t>(want))
          << four[k] << " as [" << xyplot::real_text(four[k]) << "]";
    }
  }
}

TEST(XyplotAnswers, PromptsNameTheirQuestions) {
  using xyplot::AnsweringHost;
  using xyplot::Question;
  struct Row {
    std::string prompt;
    Question question;
  };
  const Row rows[] = {
      {"Do you wish to set your own scales? <Y/N>", Question::own_scales},
      {"\r\nInput Xmin, Xmax, Ymin, Ymax", Question::ends},
      {"\r\nXtick, Ytick", Question::ticks},
      {"\r\nX LABEL IS = ", Question::x_label},
      {"\r\nY LABEL IS =", Question::y_label},
      {"\r\nTITLE OF GRAPH", Question::title},
      {" \r\n", Question::pause},
      {"AMPLITUDE OF SINE WAVE = ", Question::other},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.prompt);
    EXPECT_EQ(AnsweringHost::question(row.prompt), row.question);
  }
}

TEST(XyplotAnswers, LabelsKeepTheirSuffixWhole) {
  struct Row {
    std::string text, suffix, label;
  };
  const Row rows[] = {
      {"TIME", " -1.7664E9", "TIME -1.7664E9"},
      {"TEMPERATURE (K)", " E-7", "TEMPERATURE E-7"},
      {"", " E30", "E30"},
      {"VOLTS     \r\n", " E-7", "VOLTS E-7"},
      {"Time", "", "Time"},
      {"DISPLACEMENT CM", " -1.7664E9 E3", "DIS -1.7664E9 E3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(xyplot::label_with(row.text, row.suffix, 16), row.label);
  }
}

// The whole package run through the answering host: batch mode writes
// nothing, answers every pause and runs no command whatever is typed.
TEST(XyplotAnswers, BatchModeAnswersEverythingAndRunsNothing) {
  ScriptedHost real({"dir", "touch ran", "N"}, {.input = true, .output = true});
  xyplot::Answers answers;
  answers.own_scales = "Y";
  answers.ends = xyplot::ends_line({.xmin = 0, .xmax = 10, .ymin = -1, .ymax = 1});
  answers.ticks = xyplot::ticks_line({.xtick = 2, .ytick = 0.5f});
  answers.x_label = "TIME";
  answers.x_suffix = " E3";
  answers.y_label = "";
  answers.title = "A TITLE LONGER THAN TWENTY-FOUR";
  xyplot::AnsweringHost host(real, answers, xyplot::Mode::batch);
  test_support::RecordingBios bios;
  demo::Package package(demo::kWabrin, host, bios);
  const std::array<f32, 3> x{0, 5, 10};
  const std::array<f32, 3> y{-1, 1, 0};
  EXPECT_EQ(package.guard([&] {
    package.plot.PLOTXY(x, y, 3);
    package.plot.OVERXY(x, y, 3);
    package.plot.PLTEND();
    package.console.finish();
    return 0;
  }),
            0);
  EXPECT_EQ(real.output(), "");
  EXPECT_EQ(real.error(), "");
  EXPECT_TRUE(real.commands().empty());
  EXPECT_EQ(real.unread().size(), std::string("dir\r\ntouch ran\r\nN\r\n").size());
  const vorne::PLTSTA& s = package.plot.state();
  EXPECT_EQ(s.XMAX, 10.0f);
  EXPECT_EQ(s.YTICK, 0.5f);
  EXPECT_EQ(std::string(s.XLABEL.data(), 16), "TIME E3         ");
  EXPECT_EQ(std::string(s.TITLE.data(), 24), "A TITLE LONGER THAN TWEN");
}

// Without -o the questions xyplot has no answer for are asked as always,
// an answer it gives shows on a terminal as if typed, a quiet pause costs
// the user nothing, and a typed label still gets its suffix.
TEST(XyplotAnswers, InteractiveModeAsksTheRest) {
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "pipes");
    ScriptedHost real({"N", "Volts", "", "dir"}, {.input = terminal, .output = terminal});
    xyplot::Answers answers;
    answers.x_label = "Time";
    answers.y_suffix = " E-7";
    xyplot::AnsweringHost host(real, answers, xyplot::Mode::interactive);
    test_support::RecordingBios bios;
    demo::Package package(demo::kWabrin, host, bios);
    const std::array<f32, 2> x{0, 1};
    const std::array<f32, 2> y{0, 1};
    package.guard([&] {
      package.plot.PLOTXY(x, y, 2);
      host.answer_next_pause();
      package.plot.OVERXY(x, y, 2);
      package.plot.OVERXY(x, y, 2);
      return 0;
    });
    const vorne::PLTSTA& s = package.plot.state();
    EXPECT_EQ(std::string(s.XLABEL.data(), 16), "Time            ");
    EXPECT_EQ(std::string(s.YLABEL.data(), 16), "Volts E-7       ");
    EXPECT_EQ(std::string(s.TITLE.data(), 24), std::string(24, ' '));
    // The first pause took "", the quiet one nothing, the last "dir".
    ASSERT_EQ(real.commands().size(), 1u);
    EXPECT_EQ(real.commands()[0].back(), "dir");
    const std::string out = real.output();
    EXPECT_NE(out.find("Do you wish to set your own scales? <Y/N>"), std::string::npos);
    EXPECT_EQ(out.find("Time\r\n") != std::string::npos, terminal) << out;
    // Two pauses shown, not three.
    std::size_t pauses = 0;
    for (std::size_t at = out.find("\n \r\n"); at != std::string::npos;
         at = out.find("\n \r\n", at + 1))
      ++pauses;
    EXPECT_EQ(pauses, 2u) << out;
  }
}

xyplot::AxisRequest data(f64 lo, f64 hi) {
  xyplot::AxisRequest r;
  r.lo = lo;
  r.hi = hi;
  return r;
}

xyplot::AxisRequest given(f64 min, f64 max, f64 step) {
  xyplot::AxisRequest r = data(0, 0);
  r.min = min;
  r.max = max;
  r.step = step;
  return r;
}

// A probe that writes each tick value as the plain decimal at evenly
// spaced columns; the rules, not the package, under test.
struct ChosenRow {
  Axis axis;
  f64 lo, hi;
  f32 min, max, step;
  f64 offset;
  int exponent;
  std::string suffix;
};

TEST(XyplotAxes, TheIssuesExamplesGetRoundReadableScales) {
  // Each row from the package's own layout: see the checks below for why
  // each is readable.
  const ChosenRow rows[] = {
      // 0 to 1000: "1000.0" cannot stand at the last mark (column 76), so
      // the axis runs on 4 % past it.
      {Axis::x, 0, 1000, 0, 1040, 100, 0, 0, ""},
      // Eight half steps; the marks of -2 to 2 would stand 7 pixels off
      // (151 / 8 is cut to 18), so the top runs on to 2.15.
      {Axis::y, -1.7, 1.9, -2, 2.15f, 0.5f, 0, 0, ""},
      // Day numbers: far from zero, a spread of nine.
      {Axis::x, 20261222, 20261231, 2, 11.2f, 1, 20261220, 0, " -20261220"},
      // Epoch seconds over 1000 minutes: "60000.0" needs room at the end.
      {Axis::x, 1766400000, 1766460000, 0, 66000, 10000, 1766400000, 0, " -1.7664E9"},
      // As Y values, "10000.0" is too wide for the label columns.
      {Axis::y, 1766400000, 1766460000, 0, 6, 1, 1766400000, 4, " -1.7664E9 E4"},
      // Huge and tiny.
      {Axis::y, 1e30, 3e30, 1, 3.075f, 0.25f, 0, 30, " E30"},
      {Axis::y, -1e-7, 1e-7, -1, 1.075f, 0.25f, 0, -7, " E-7"},
  };
  for (const ChosenRow& row : rows) {
    SCOPED_TRACE(std::to_string(row.lo) + " " + std::to_string(row.hi));
    const xyplot::AxisPlan plan = xyplot::choose_axis(row.axis, data(row.lo, row.hi));
    EXPECT_TRUE(plan.readable);
    EXPECT_EQ(plan.min, row.min);
    EXPECT_EQ(plan.max, row.max);
    EXPECT_EQ(plan.step, row.step);
    EXPECT_EQ(plan.offset, row.offset);
    EXPECT_EQ(plan.exponent, row.exponent);
    EXPECT_EQ(plan.suffix, row.suffix);
  }
}

// Whatever the data, a readable plan keeps every rule, checked here from
// the package's layout on its own terms.
TEST(XyplotAxes, EveryChosenScaleKeepsTheRules) {
  std::mt19937_64 random(20261222);
  std::uniform_real_distribution<f64> unit(0, 1);
  int unreadable = 0;
  for (int i = 0; i < 150; ++i) {
    // From 1E-12 to 1E12, a third of them far from zero.
    const f64 magnitude = std::pow(10.0, unit(random) * 24 - 12);
    const f64 centre = (unit(random) - 0.5) * magnitude * (i % 3 == 0 ? 1e3 : 2);
    const f64 spread = magnitude * (0.01 + unit(random));
    const f64 lo = centre - spread * unit(random);
    const f64 hi = lo + spread;
    for (const Axis axis : {Axis::x, Axis::y}) {
      char trace[96];
      std::snprintf(trace, sizeof trace, "%d %c %.17g %.17g", i, axis == Axis::x ? 'x' : 'y', lo,
                    hi);
      SCOPED_TRACE(trace);
      const xyplot::AxisPlan plan = xyplot::choose_axis(axis, data(lo, hi));
      EXPECT_TRUE(std::isfinite(plan.min) && std::isfinite(plan.max) && plan.min < plan.max);
      EXPECT_GT(plan.step, 0);
      if (!plan.readable) {
        ++unreadable;
        continue;
      }
      // The data lie within, and the ends are whole steps from the low end
      // (the high one whole tenths).
      const f64 slack = (plan.shown(hi) - plan.shown(lo)) * 1e-6;
      EXPECT_LE(common::wide(plan.min), plan.shown(lo) + slack);
      EXPECT_GE(common::wide(plan.max), plan.shown(hi) - slack);
      const f64 steps = (common::wide(plan.max) - common::wide(plan.min)) / common::wide(plan.step);
      EXPECT_NEAR(steps * 10, std::round(steps * 10), 0.05);  // ends rounded to single
      const xyplot::AxisLayout layout = xyplot::package_layout(axis, plan.min, plan.max, plan.step);
      ASSERT_EQ(layout.labels.size(), static_cast<std::size_t>(plan.intervals) + 1);
      EXPECT_FALSE(layout.clash);
      for (std::size_t k = 0; k < layout.labels.size(); ++k) {
        const xyplot::TickLabel& l = layout.labels[k];
        const f64 meant = common::wide(plan.min) + static_cast<f64>(k) * common::wide(plan.step);
        EXPECT_NEAR(std::strtod(l.text.c_str(), nullptr), meant, common::wide(plan.step) * 1e-3)
            << l.text;
        if (axis == Axis::x) {
          EXPECT_LE(l.column + static_cast<int>(l.text.size()), 79) << l.text;
          if (k > 0) {
            const xyplot::TickLabel& before = layout.labels[k - 1];
            EXPECT_LT(before.column + static_cast<int>(before.text.size()), l.column);
          }
        } else {
          EXPECT_GE(l.column, 2);
          EXPECT_LE(l.column + static_cast<int>(l.text.size()), 8) << l.text;
          if (k > 0) {
            EXPECT_GE(layout.labels[k - 1].row - l.row, 2);
          }
        }
      }
      EXPECT_LE(plan.suffix.size(), 16u) << plan.suffix;
    }
  }
  EXPECT_EQ(unreadable, 0);
}

TEST(XyplotAxes, OneValueGetsARangeAroundIt) {
  struct Row {
    f64 value;
    f32 min, max;
  };
  // A tenth of the value on each side, 1 for 0.
  const Row rows[] = {{5, 4.4f, 5.64f}, {0, -1, 1.075f}, {-200, -220, -178.5f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    const xyplot::AxisPlan plan = xyplot::choose_axis(Axis::y, data(row.value, row.value));
    EXPECT_TRUE(plan.widened);
    EXPECT_TRUE(plan.readable);
    EXPECT_EQ(plan.min, row.min);
    EXPECT_EQ(plan.max, row.max);
  }
}

TEST(XyplotAxes, GivenEndsAndStepAreKept) {
  const xyplot::AxisPlan plan = xyplot::choose_axis(Axis::y, given(0, 10, 2.5));
  EXPECT_EQ(plan.min, 0.0f);
  EXPECT_EQ(plan.max, 10.0f);
  EXPECT_EQ(plan.step, 2.5f);
  EXPECT_EQ(plan.suffix, "");
  EXPECT_TRUE(plan.readable);
  // The last X value at the right end has no room: drawn as asked, but
  // not called readable, so the user hears of it.
  EXPECT_FALSE(xyplot::choose_axis(Axis::x, given(0, 10, 2.5)).readable);
  // Far from zero, the given ends are shown from an offset too.
  const xyplot::AxisPlan far = xyplot::choose_axis(Axis::x, given(1766400000, 1766460000, 20000));
  EXPECT_EQ(far.suffix, " -1.7664E9");
  EXPECT_EQ(far.min, 0.0f);
  EXPECT_EQ(far.max, 60000.0f);
  EXPECT_EQ(far.step, 20000.0f);
  EXPECT_FALSE(far.readable);  // "60000.0" has no room at the right end
}

TEST(XyplotAxes, ShortNumbersAreExact) {
  struct Row {
    f64 value;
    std::string text;
  };
  const Row rows[] = {{1766400000, "1.7664E9"}, {20261220, "20261220"},
                      {1000, "1000"},           {0.5, "5E-1"},
                      {1e30, "1E30"},           {-2.5e-7, "-2.5E-7"}};
  for (const Row& row : rows) EXPECT_EQ(xyplot::short_number(row.value), row.text);
}

// A table read from text, as from a file holding it.
xyplot::Table table_of(const std::string& text, bool relative) {
  std::size_t at = 0;
  const xyplot::ReadChunk read = [&](std::span<char> buffer, std::string&) -> std::ptrdiff_t {
    const std::size_t n = std::min(buffer.size(), text.size() - at);
    std::copy_n(text.data() + at, n, buffer.data());
    at += n;
    return static_cast<std::ptrdiff_t>(n);
  };
  xyplot::ReadOptions options;
  options.relative = relative;
  return xyplot::read_table("test", read, options);
}

// A curve without a gap takes its extremes from the reader's; they must be
// those of its points, as a curve with gaps gets them point by point.
TEST(XyplotGraph, ExtremesAreThoseOfThePointsWithBothValues) {
  std::string many;
  std::mt19937 random(5);
  std::uniform_real_distribution<f64> spread(-1e3, 1e3);
  for (int i = 0; i < 3000; ++i) {
    char line[80];
    std::snprintf(line, sizeof line, "%.17g %.9g\n", 1.7664e9 + spread(random), spread(random));
    many += line;
  }
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"plain", "3 -2\n-1 5\n0.1 7\n-0 -0\n"},
      {"one column against the point numbers", "5\n3\n9\n"},
      {"gaps", "1 2\nNaN 100\n3 -50\n4 NA\n"},
      {"epoch seconds", "1766400000.25 1e-7\n1766400007.5 3e-7\n1766399999 -2e-7\n"},
      {"two curves, a gap in each", "a,b,c\n1,2,3\n2,,5\n3,4,\n"},
      {"no point with both values", "NaN 1\n2 NaN\n"},
      {"far from zero, many rows", many},
  };
  for (const auto& [name, text] : cases) {
    for (const bool relative : {false, true}) {
      SCOPED_TRACE(std::string(name) + (relative ? ", relative" : ""));
      const std::vector<xyplot::Table> tables{table_of(text, relative)};
      ASSERT_TRUE(tables[0].ok()) << tables[0].error;
      for (const xyplot::Curve& curve : xyplot::curves_of(tables)) {
        const xyplot::Column& cx = tables[0].columns[0];
        const xyplot::Column& cy = tables[0].columns[curve.column];
        xyplot::Extremes want;
        const f64 inf = std::numeric_limits<f64>::infinity();
        want.xlo = want.ylo = inf;
        want.xhi = want.yhi = -inf;
        for (std::size_t i = 0; i < cx.values.size(); ++i) {
          const f32 x = cx.values[i];
          const f32 y = cy.values[i];
          if (!std::isfinite(x) || !std::isfinite(y)) {
            want.gaps = true;
            continue;
          }
          ++want.points;
          want.xlo = std::min(want.xlo, cx.base + common::wide(x));
          want.xhi = std::max(want.xhi, cx.base + common::wide(x));
          want.ylo = std::min(want.ylo, cy.base + common::wide(y));
          want.yhi = std::max(want.yhi, cy.base + common::wide(y));
        }
        const xyplot::Extremes got = xyplot::extremes_of(tables, curve);
        EXPECT_EQ(got.points, want.points);
        EXPECT_EQ(got.gaps, want.gaps);
        if (want.points == 0) continue;
        EXPECT_EQ(got.xlo, want.xlo);
        EXPECT_EQ(got.xhi, want.xhi);
        EXPECT_EQ(got.ylo, want.ylo);
        EXPECT_EQ(got.yhi, want.yhi);
      }
    }
  }
}

// A value whose shown form is beyond single precision is a gap from then
// on, and the caller must learn it to break the curve there.
TEST(XyplotGraph, AValueShownBeyondSinglePrecisionIsAGap) {
  std::vector<xyplot::Table> tables{table_of("1 1e38\n2 1e38\n3 1\n", false)};
  ASSERT_TRUE(tables[0].ok()) << tables[0].error;
  const xyplot::Curve curve{0, 1};
  EXPECT_FALSE(xyplot::extremes_of(tables, curve).gaps);
  xyplot::AxisPlan x;
  xyplot::AxisPlan y;
  y.exponent = -30;
  EXPECT_FALSE(xyplot::show_values(tables, x, y));
  const xyplot::Extremes after = xyplot::extremes_of(tables, curve);
  EXPECT_TRUE(after.gaps);
  EXPECT_EQ(after.points, 1u);
  EXPECT_EQ(after.ylo, common::wide(1e30f));
  y.exponent = 0;
  EXPECT_TRUE(xyplot::show_values(tables, x, y)) << "the shown values fit";
}

}  // namespace
