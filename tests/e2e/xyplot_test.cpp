// xyplot as a user runs it: data files on the command line, answers on
// standard input. Bad files end it with status 2 before a single prompt.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/golden.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::Result;

// Each test writes its data into a scratch directory, starts the built program as a process of its
// own and judges it by exit status, output and error text. The tests tell three endings apart: 2
// when the arguments or files are refused before the dialogue, 1 when the dialogue ends in a fatal
// report, 0 when the graph is finished.
class XyplotTest : public testing::Test {
 protected:
  fs::path file(const std::string& name, std::string_view content) {
    const fs::path path = dir_ / name;
    test_support::write_file(path, content);
    return path;
  }

  // Runs xyplot with `args`, `input` as standard input, and `env` over the
  // clean environment.
  Result xyplot(const std::vector<std::string>& args, std::string_view input,
                const test_support::EnvChanges& env = {}) {
    return test_support::run(test_support::built_program("xyplot"), input,
                             {.args = args, .env = env});
  }

  // GoogleTest builds a new fixture for each test, so files are shared between the runs within one
  // test but not between tests.
  test_support::ScratchDir dir_{"xyplot"};
};

// Answers for automatic scales, the three texts and both pauses.
constexpr std::string_view kAnswers = "N\nX\nY\nTITLE\n\n\n\n";

TEST_F(XyplotTest, BadFilesEndWithStatusTwoBeforeTheDialogue) {
  struct Row {
    std::string name;  // the fault the file once caused, or would
    std::string content;
    std::string message;  // after "xyplot: PATH"
  };
  // Columns count from 1. In "1,5 2,5" the first comma separates 1 from 5, so the fault is at
  // column 5, where the 2 follows a blank. 1e39 exceeds the largest float, about 3.4e38. A nan is
  // not a fault of its line: the file fails as a whole, so no line is named. The binary text needs
  // its explicit length of 7 to keep the NUL, and its literal is split because the E of "ELF"
  // would otherwise extend the hex escape.
  const std::vector<Row> rows = {
      {.name = "word_for_number.txt",
       .content = "1 2\nthree 4\n",
       .message = ":2:1: expected a number"},
      {.name = "decimal_comma.txt",
       .content = "1,5 2,5\n",
       .message = ":1:5: a blank inside a value: expected a separator"},
      {.name = "infinity.txt", .content = "0 1\n1 inf\n", .message = ":2:3: not a finite number"},
      {.name = "nan.txt", .content = "nan 0\n", .message = ": no point has both its values"},
      {.name = "overflow.txt",
       .content = "1e39 0\n",
       .message = ":1:1: number beyond the single-precision range"},
      {.name = "binary.txt",
       .content = std::string("\x7f"
                              "ELF\0\x01\x02",
                              7),
       .message = ": no data points"},
      {.name = "no_line_ends.txt",
       .content = std::string(100000, '5'),
       .message = ":1: line too long"},
      {.name = "empty.txt", .content = "", .message = ": no data points"},
      {.name = "comments_only.txt", .content = "# nothing\n\n", .message = ": no data points"},
  };
  const fs::path good = file("good.txt", "0 0\n1 1\n");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path bad = file(row.name, row.content);
    // Also as an overlay: every file is checked before the first prompt.
    for (const auto& args : {std::vector<std::string>{bad}, std::vector<std::string>{good, bad}}) {
      // The answers are supplied although none should be read: a file checked too late would then
      // show up as prompts in the output.
      const Result run = xyplot(args, kAnswers);
      EXPECT_EQ(run.status(), 2);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "xyplot: " + bad.string() + row.message + "\n");
    }
  }
  const std::string missing = (dir_ / "missing.txt").string();
  EXPECT_EQ(xyplot({missing}, kAnswers).err,
            "xyplot: " + missing + ": cannot open (No such file or directory)\n");
  // Linux lets a directory be opened for reading and fails only at the read, hence a different
  // message from that of a missing file.
  const Result directory = xyplot({dir_.path().string()}, kAnswers);
  EXPECT_EQ(directory.status(), 2);
  EXPECT_EQ(directory.err, "xyplot: " + dir_.path().string() + ": read error (Is a directory)\n");
}

TEST_F(XyplotTest, ArgumentsOtherThanFilesAreRefused) {
  struct Row {
    std::vector<std::string> args;
    std::string first_line;
  };
  const Row rows[] = {
      {.args = {}, .first_line = "xyplot: no data file given"},
      {.args = {"-"},
       .first_line = "xyplot: standard input is the dialogue's; give the data as a file"},
      {.args = {"--verbose", "a.txt"}, .first_line = "xyplot: unknown option '--verbose'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.first_line);
    const Result run = xyplot(row.args, kAnswers);
    EXPECT_EQ(run.status(), 2);
    EXPECT_EQ(run.out, "");
    // Only the first line is compared, so more text may follow it. Without a newline, find gives
    // npos and substr keeps the whole text.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), row.first_line);
  }
  const Result help = xyplot({"--help"}, "");
  EXPECT_EQ(help.status(), 0);
  EXPECT_NE(help.out.find("xyplot [OPTIONS] [--] FILE [FILE ...]"), std::string::npos) << help.out;
  for (const std::string option :
       {"-o, --output OUT.png", "--title", "--xlabel", "--ylabel", "--columns",
        "--x MIN:MAX[:STEP]", "--y", "--auto-scales", "--persist", "--single-rows", "--scale N"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  EXPECT_NE(help.out.find("WABRIN_SNAPSHOTS"), std::string::npos);
  const Result version = xyplot({"--version"}, "");
  EXPECT_EQ(version.status(), 0);
  EXPECT_TRUE(version.out.starts_with("xyplot ")) << version.out;
  // After "--" a name that looks like an option is a file.
  const fs::path dashed = file("-dashed.txt", "0 0\n1 1\n");
  EXPECT_EQ(xyplot({"--", dashed.filename().string()}, kAnswers).status(), 2);  // not in the cwd
  EXPECT_EQ(xyplot({"--", dashed.string()}, kAnswers).status(), 0);
}

TEST_F(XyplotTest, StandardInputNamedAsAFileIsRefused) {
  // Through a pipe, /dev/stdin is the dialogue's own input.
  const Result run = xyplot({"/dev/stdin"}, "0 0\n1 1\n");
  // The piped bytes would make a valid two-point file, so the refusal comes from where they
  // arrive, not from what they hold.
  EXPECT_EQ(run.status(), 2);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with(
      "xyplot: /dev/stdin is standard input, which the dialogue reads; give the data as a file\n"))
      << run.err;
}

TEST_F(XyplotTest, TheReadmeExampleGivesTheCommittedSnapshot) {
  const fs::path source = WABRIN_SOURCE_DIR;
  const fs::path snapshots = dir_ / "snapshots";
  // Two empty lines follow the title, one for each pause. A further read would meet the end of
  // input and end the program with status 1.
  const Result run =
      xyplot({(source / "data/damped.txt").string(), (source / "data/envelope.txt").string()},
             "N\nTIME (S)\nDISPLACEMENT CM\nDAMPED OSCILLATION\n\n\n",
             {{"WABRIN_SNAPSHOTS", snapshots.string()}});
  // Stop here on failure, since the steps below list a directory that the program itself has to
  // create.
  ASSERT_EQ(run.status(), 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("Do you wish to set your own scales? <Y/N>\r\n"), std::string::npos);
  EXPECT_NE(run.out.find("TITLE OF GRAPH\r\n"), std::string::npos);
  // The last snapshot is the finished graph, both curves on it.
  std::vector<fs::path> pictures;
  for (const auto& entry : fs::directory_iterator(snapshots)) pictures.push_back(entry.path());
  // Directory order is unspecified. The loop below keeps the last match for each extension, so
  // snapshot names must sort in the order they were written; unpadded numbers would put 10 before
  // 9.
  std::sort(pictures.begin(), pictures.end());
  ASSERT_GE(pictures.size(), 2u);
  for (const std::string ext : {".png", ".txt"}) {
    SCOPED_TRACE(ext);
    fs::path actual;
    for (const fs::path& p : pictures) {
      if (p.extension() == ext) actual = p;
    }
    ASSERT_FALSE(actual.empty());
    test_support::expect_golden("docs/xyplot-example" + ext, read_file(actual));
  }
}

TEST_F(XyplotTest, EndOfInputInTheDialogueIsTheFatalReport) {
  const fs::path data = file("d.txt", "0 0\n1 1\n");
  // N settles the scales and X the first text; the read for the second text finds no input left.
  const Result run = xyplot({data.string()}, "N\nX\n");
  EXPECT_EQ(run.status(), 1);
  EXPECT_NE(run.err.find("run-time error F6501"), std::string::npos) << run.err;
}

// For example, -3e38 to 3e38 spans 6e38, which overflows a float to infinity, and "5 5" gives both
// axes a span of zero. 1e-45 rounds to the smallest subnormal, not to zero.
TEST_F(XyplotTest, DataAtThePlotPackagesLimitsStillEnds) {
  // Axis ends that collapse, tick steps that cannot move an end, spans
  // beyond single precision and a single point: the program ends, whatever
  // it then draws.
  const std::vector<std::string> contents = {
      "10000000 0\n10000001 1\n",
      "-3e38 -3e38\n3e38 3e38\n",
      "0.0001 0\n0.0004 1\n",
      "0 0\n0.00005 1\n",
      "5 5\n",
      "-1e-45 0\n1e-45 1\n",
  };
  for (const std::string& content : contents) {
    SCOPED_TRACE(content);
    const Result run = xyplot({file("limit.txt", content).string()}, kAnswers);
    // Status 1 is allowed because a fatal report is still an orderly end. Status 2 would mean the
    // file was refused and never reached the plotting.
    EXPECT_TRUE(run.status() == 0 || run.status() == 1) << run.status() << run.err;
  }
}

}  // namespace
