// xyplot in batch mode: -o answers the whole dialogue, nothing reaches
// standard output, and the PNG is the finished graph with its rows doubled.
// Each example of real data must come out readable: tick values evenly
// stepped, apart, clear of the last column and of the frame.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/golden.h"
#include "tests/support/png_decode.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using common::u8;

using test_support::read_file;

std::vector<u8> bytes_of(const fs::path& path) {
  const std::string s = read_file(path);
  return {s.begin(), s.end()};
}

class XyplotBatchTest : public testing::Test {
 protected:
  fs::path file(const std::string& name, std::string_view content) {
    test_support::write_file(dir_ / name, content);
    return dir_ / name;
  }

  test_support::Result xyplot(std::vector<std::string> args, std::string_view input = {},
                              test_support::EnvChanges env = {}) {
    test_support::Options options;
    options.args = std::move(args);
    options.env = std::move(env);
    return test_support::run(test_support::built_program("xyplot"), input, options);
  }

  // The 25 rows of the last snapshot's cell text, and its picture.
  std::vector<std::string> cells(const fs::path& snapshots) {
    fs::path last;
    for (const auto& e : fs::directory_iterator(snapshots))
      if (e.path().extension() == ".txt" && e.path() > last) last = e.path();
    std::vector<std::string> rows;
    std::istringstream in(read_file(last));
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
  }

  test_support::ScratchDir scratch_{"xyplot_batch_test." + std::to_string(::getpid())};
  const fs::path& dir_ = scratch_.path();
};

// The numbers written in one text row from `from` to `to` (columns), with
// the column each starts in.
struct Written {
  int column;
  std::string text;
};
std::vector<Written> words(const std::string& row, int from, int to) {
  std::vector<Written> out;
  for (int c = from; c < to && c < static_cast<int>(row.size()); ++c) {
    if (row[static_cast<std::size_t>(c)] == ' ') continue;
    if (out.empty() || c == 0 || row[static_cast<std::size_t>(c) - 1] == ' ')
      out.push_back({c, ""});
    out.back().text += row[static_cast<std::size_t>(c)];
  }
  return out;
}

// Tick values stepped evenly: every difference the same to a millionth.
void expect_even(const std::vector<double>& values) {
  ASSERT_GE(values.size(), 3u);
  const double step = values[1] - values[0];
  EXPECT_GT(step, 0);
  for (std::size_t k = 1; k < values.size(); ++k)
    EXPECT_NEAR(values[k] - values[k - 1], step, std::fabs(step) * 1e-6) << k;
}

struct Example {
  std::string name;
  std::string content;
  std::string x_label;  // the X label row holds it
  std::string y_label;  // the Y label column holds it, read downwards
  std::string note;     // on standard error ("" for none)
};

std::vector<Example> examples() {
  std::vector<Example> out;
  std::mt19937_64 random(7);
  std::normal_distribution<double> noise(0, 0.2);
  std::string noisy;
  noisy.reserve(30'000'000);
  char line[64];
  for (int i = 0; i < 1'000'000; ++i) {
    const double x = i * 1000.0 / 999'999;
    std::snprintf(line, sizeof line, "%.6f %.6f\n", x, std::sin(x / 50) + noise(random));
    noisy += line;
  }
  out.push_back({"noisy", std::move(noisy), "X", "Y", ""});
  std::string days;
  for (int d = 20261222; d <= 20261231; ++d)
    days += std::to_string(d) + " " + std::to_string(d % 7) + "\n";
  out.push_back({"days", days, "X -20261220", "Y", ""});
  std::string epoch = "time,volts\n";
  for (int k = 0; k <= 1000; ++k) {
    std::snprintf(line, sizeof line, "%d,%.6e\n", 1766400000 + 60 * k, std::cos(k / 100.0) * 1e-7);
    epoch += line;
  }
  out.push_back({"epoch", epoch, "time -1.7664E9", "volts E-7", ""});
  std::string gauss;
  for (int i = 0; i < 2000; ++i) {
    std::snprintf(line, sizeof line, "%.5f %.5f\n", noise(random) * 5, noise(random) * 5);
    gauss += line;
  }
  out.push_back({"gauss", gauss, "X", "Y", ""});
  std::string huge;
  for (int i = 0; i < 100; ++i)
    huge += std::to_string(i) + " " + std::to_string(1e30 * (1 + i / 50.0)) + "\n";
  out.push_back({"huge", huge, "X", "Y E30", ""});
  std::string constant;
  for (int i = 0; i < 50; ++i) constant += std::to_string(i) + " 5\n";
  out.push_back({"constant", constant, "X", "Y",
                 "xyplot: every Y value is 5; the axis is drawn around it\n"});
  out.push_back({"single", "3 4\n", "X", "Y",
                 "xyplot: a single point (3, 4); the axes are drawn around it\n"});
  return out;
}

TEST_F(XyplotBatchTest, RealDataGivesReadablePictures) {
  for (const Example& example : examples()) {
    SCOPED_TRACE(example.name);
    const fs::path data = file(example.name + ".txt", example.content);
    const fs::path png = dir_ / (example.name + ".png");
    const fs::path shots = dir_ / (example.name + "-shots");
    const test_support::Result run =
        xyplot({"-o", png.string(), data.string()}, {}, {{"WABRIN_SNAPSHOTS", shots.string()}});
    ASSERT_EQ(run.status(), 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, example.note);
    const std::vector<std::string> rows = cells(shots);
    ASSERT_EQ(rows.size(), 25u);
    // X: the values of row 22, at least a blank apart, none in the last column.
    std::vector<double> xs;
    for (const Written& w : words(rows[22], 8, 80)) {
      EXPECT_LT(w.column + static_cast<int>(w.text.size()), 80) << w.text;
      xs.push_back(std::strtod(w.text.c_str(), nullptr));
    }
    expect_even(xs);
    // Y: one value in a row of columns 2 to 7 with the frame's column clear.
    std::vector<double> ys;
    for (int r = 24; r >= 0; --r) {
      const std::vector<Written> w = words(rows[static_cast<std::size_t>(r)], 2, 8);
      if (w.empty()) continue;
      EXPECT_EQ(w.size(), 1u) << rows[static_cast<std::size_t>(r)];
      ys.push_back(std::strtod(w[0].text.c_str(), nullptr));
    }
    expect_even(ys);
    EXPECT_EQ(rows[24].substr(30, example.x_label.size()), example.x_label);
    std::string y_label;
    for (std::size_t r = 7; r < 7 + example.y_label.size(); ++r) y_label += rows[r][0];
    EXPECT_EQ(y_label, example.y_label);
    // The PNG is the last snapshot with every row twice.
    const auto doubled = test_support::decode_png(bytes_of(png), 640, 400);
    const auto screen = test_support::decode_png(bytes_of(shots / "screen-0001.png"));
    ASSERT_TRUE(doubled && screen);
    for (std::size_t y = 0; y < 400; ++y)
      for (std::size_t x = 0; x < 640; ++x)
        ASSERT_EQ((*doubled)[y * 640 + x], (*screen)[(y / 2) * 640 + x]) << x << "," << y;
  }
}

TEST_F(XyplotBatchTest, StandardInputAndMissingValues) {
  // Two runs and a lone point between missing values: nothing is drawn
  // across a gap, and the lone point is a dot.
  const std::string data = "x,y\n0,0\n1,1\n2,NA\n3,0.5\n4,\n5,0\n6,1\n";
  const fs::path png = dir_ / "gaps.png";
  const test_support::Result run =
      xyplot({"-o", png.string(), "--single-rows", "--x", "0:6:1", "--y", "0:1:0.5", "-"}, data);
  ASSERT_EQ(run.status(), 0) << run.err;
  EXPECT_EQ(run.out, "");
  const auto pixels = test_support::decode_png(bytes_of(png));
  ASSERT_TRUE(pixels);
  // Columns of the frame: 64 + 90.5 per unit of x (543 / 6).
  const auto lit_between = [&](int x0, int x1) {
    int lit = 0;
    for (int x = x0; x <= x1; ++x)
      for (int y = 30; y < 150; ++y) lit += (*pixels)[static_cast<std::size_t>(y * 640 + x)];
    return lit;
  };
  EXPECT_GT(lit_between(64 + 20, 64 + 70), 0);    // the line from (0,0) to (1,1)
  EXPECT_EQ(lit_between(64 + 100, 64 + 260), 0);  // x 1.1 to 2.9: empty
  EXPECT_EQ(lit_between(64 + 265, 64 + 278), 1);  // the dot at x 3
  EXPECT_EQ(lit_between(64 + 280, 64 + 440), 0);  // x 3.1 to 4.9: empty
  EXPECT_GT(lit_between(64 + 470, 64 + 530), 0);  // the line from (5,0) to (6,1)
}

TEST_F(XyplotBatchTest, NoPauseRunsACommandAndStandardInputIsLeftAlone) {
  const fs::path canary = dir_ / "ran";
  const fs::path interpreter = file("interpreter", "#!/bin/sh\ntouch '" + canary.string() + "'\n");
  fs::permissions(interpreter, fs::perms::owner_all);
  const fs::path a = file("a.txt", "0 0\n1 1\n");
  const fs::path b = file("b.txt", "0 1\n1 0\n");
  const test_support::Result run =
      xyplot({"-o", (dir_ / "out.png").string(), a.string(), b.string()},
             "touch " + canary.string() + "\nls\n\n", {{"COMSPEC", interpreter.string()}});
  EXPECT_EQ(run.status(), 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(fs::exists(canary));
  EXPECT_TRUE(fs::exists(dir_ / "out.png"));
  // --persist waits for one line after the picture is written, and runs
  // that line no more than any other pause answer.
  const test_support::Result persist =
      xyplot({"--persist", "-o", (dir_ / "p.png").string(), a.string()},
             "touch " + canary.string() + "\n", {{"COMSPEC", interpreter.string()}});
  EXPECT_EQ(persist.status(), 0) << persist.err;
  EXPECT_FALSE(fs::exists(canary));
  EXPECT_TRUE(fs::exists(dir_ / "p.png"));
}

// On a terminal batch mode shows nothing unless a view is asked for: no
// question to the terminal, no picture on it, only the file.
TEST_F(XyplotBatchTest, OnATerminalNoViewStartsUnlessOneIsNamed) {
  const fs::path data = file("t.txt", "0 0\n1 1\n");
  test_support::Process p(test_support::built_program("xyplot"), test_support::Channel::terminal,
                          {.args = {"-o", (dir_ / "t.png").string(), data.string()},
                           .env = {{"TERM", "xterm-256color"}}});
  ASSERT_TRUE(p.started());
  const test_support::Result& r = p.wait_exit();
  EXPECT_EQ(r.status(), 0) << r.err;
  EXPECT_EQ(p.out(), "");
  EXPECT_TRUE(fs::exists(dir_ / "t.png"));
}

TEST_F(XyplotBatchTest, PictureSizes) {
  const fs::path data = file("d.txt", "0 0\n1 1\n");
  struct Row {
    std::vector<std::string> options;
    int width, height;
  };
  const Row rows[] = {{{}, 640, 400},
                      {{"--single-rows"}, 640, 200},
                      {{"--scale", "2"}, 1280, 800},
                      {{"--scale=3", "--single-rows"}, 1920, 600}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.width);
    std::vector<std::string> args = row.options;
    const fs::path png = dir_ / "size.png";
    args.insert(args.end(), {"-o", png.string(), data.string()});
    ASSERT_EQ(xyplot(args).status(), 0);
    EXPECT_TRUE(test_support::decode_png(bytes_of(png), row.width, row.height));
  }
}

TEST_F(XyplotBatchTest, BadOptionsAreRefusedBeforeAnything) {
  const std::string data = file("d.txt", "0 0\n1 1\n").string();
  const std::string out = (dir_ / "o.png").string();
  struct Row {
    std::vector<std::string> args;
    std::string first_line;
  };
  const Row rows[] = {
      {{"-o"}, "xyplot: -o needs a value"},
      {{"-o", out, "--x", "1:0", data}, "xyplot: --x needs MIN below MAX"},
      {{"-o", out, "--y", "0:1:-1", data}, "xyplot: --y needs a STEP above 0"},
      {{"-o", out, "--x", "a:b", data}, "xyplot: --x needs two finite numbers as MIN:MAX"},
      {{"-o", out, "--x", "1", data}, "xyplot: --x is MIN:MAX or MIN:MAX:STEP"},
      {{"-o", out, "--scale", "9", data}, "xyplot: --scale needs a whole number from 1 to 8"},
      {{"-o", out, "--title", "a\nb", data}, "xyplot: --title holds a control character"},
      {{"-o", out, "--auto-scales", "--x", "0:1", data},
       "xyplot: --auto-scales and --x or --y exclude each other"},
      {{"--persist", data}, "xyplot: --persist, --single-rows and --scale need -o"},
      {{"-o", out, "-", "-"}, "xyplot: standard input can be read only once"},
      {{"-o", (dir_ / "no/such/dir/o.png").string(), data},
       "xyplot: cannot write " + (dir_ / "no/such/dir/o.png").string() +
           " (No such file or directory)"},
      {{"-o", dir_.string(), data}, "xyplot: " + dir_.string() + " is a folder"},
      {{"-o", out, "--columns", "1,nine", data}, ""},  // the reader's own message
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.first_line);
    const test_support::Result run = xyplot(row.args);
    EXPECT_EQ(run.status(), 2);
    EXPECT_EQ(run.out, "");
    if (!row.first_line.empty()) {
      EXPECT_EQ(run.err.substr(0, run.err.find('\n')), row.first_line);
    }
    EXPECT_FALSE(fs::exists(out));
  }
}

// Without -o an option answers its own question only; the rest is asked.
TEST_F(XyplotBatchTest, OptionsWithoutOutputAnswerTheirPart) {
  const fs::path data = file("d.txt", "0 0\n1 1\n");
  const fs::path shots = dir_ / "shots";
  const test_support::Result run =
      xyplot({"--title", "GIVEN TITLE", data.string()}, "N\nTYPED X\nTYPED Y\n\n",
             {{"WABRIN_SNAPSHOTS", shots.string()}});
  ASSERT_EQ(run.status(), 0) << run.err;
  EXPECT_NE(run.out.find("Do you wish to set your own scales? <Y/N>\r\n"), std::string::npos);
  EXPECT_NE(run.out.find("TITLE OF GRAPH\r\n"), std::string::npos);
  const std::vector<std::string> rows = cells(shots);
  EXPECT_EQ(rows[0].substr(28, 11), "GIVEN TITLE");
  EXPECT_EQ(rows[24].substr(30, 7), "TYPED X");
  // The package's automatic scales for 0..1 (AXSCAL) were kept.
  EXPECT_EQ(rows[22].substr(8, 1), "0");
}

// The README's "plot your data in one command" example, with its picture.
TEST_F(XyplotBatchTest, TheReadmeExampleGivesTheCommittedPicture) {
  const fs::path source = WABRIN_SOURCE_DIR;
  const fs::path png = dir_ / "temperature.png";
  const test_support::Result run =
      xyplot({"-o", png.string(), "--title", "TWO DAYS OF TEMPERATURE", "--xlabel", "HOURS",
              "--ylabel", "DEGREES C", "--columns", "hours,inside,outside",
              (source / "data/temperature.csv").string()});
  ASSERT_EQ(run.status(), 0) << run.err;
  EXPECT_EQ(run.out, "");
  const auto got = test_support::decode_png(bytes_of(png), 640, 400);
  const auto want = test_support::decode_png(bytes_of(source / "docs/xyplot-batch.png"), 640, 400);
  ASSERT_TRUE(got);
  test_support::expect_golden_file("docs/xyplot-batch.png", png, want && *got == *want);
}

}  // namespace
