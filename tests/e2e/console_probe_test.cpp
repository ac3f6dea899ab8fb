// The console layer in a built program: probe's console commands over pipes
// (each bad-input file of the corpus ends exactly as the programs would) and
// on a real pseudo-terminal, where input and output share the console state.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/scripted_host.h"

namespace {

using test_support::built_program;
using test_support::Channel;
using test_support::mask_report_lines;
using test_support::Process;
using test_support::read_file;
using test_support::run;

std::string report(const char* code, const char* message) {
  return std::string("\r\nprobe(#) : run-time error ") + code + ": READ(CON)\r\n- " + message +
         "\r\n";
}

const std::string kCorpus = std::string(WABRIN_SOURCE_DIR) + "/tests/corpus/console/";

struct CorpusRow {
  const char* file;
  // The outcome of `probe listread` in each build: what it prints, or the
  // report on standard error with exit status 1.
  const char* wabrin;
  const char* wabrin1;
};

constexpr const char* kF6103 = "F6103 invalid number";
constexpr const char* kF6104 = "F6104 number out of range";
constexpr const char* kF6501 = "F6501 end of file encountered";

TEST(ConsoleProbe, CorpusEndsAsTheProgramsWould) {
  const CorpusRow rows[] = {
      {"value_after_130_blanks_cut_to_3.txt", "40600000\n", "40600000\n"},
      {"overlong_line_from_pipe.txt", "40200000\n", "40200000\n"},
      {"trailing_nuls.txt", "40200000\n", kF6103},
      {"binary_bytes.txt", kF6103, kF6103},
      {"nul_inside_value.txt", kF6103, kF6103},
      {"ctrl_z_line.txt", kF6501, kF6501},
      {"ctrl_z_without_line_end.txt", kF6501, kF6501},
      {"ctrl_z_before_lf_read_as_value.txt", kF6501, kF6501},
      {"ctrl_z_before_crlf.txt", kF6501, kF6501},
      {"huge_exponent.txt", kF6104, kF6104},
      {"huge_negative_exponent.txt", "00000000\n", "00000000\n"},
      {"exponent_without_digits.txt", kF6103, kF6103},
      {"empty_input.txt", kF6501, kF6501},
      {"no_final_line_end.txt", "40600000\n", "40600000\n"},
      {"blank_lines_then_end.txt", kF6501, kF6501},
      {"unclosed_apostrophe.txt", "F6504 string or pair where a real was expected",
       "F6504 string or pair where a real was expected"},
      {"repeat_count_too_large.txt", "F6100 repeat count too large",
       "F6100 repeat count too large"},
      {"dos_line_end.txt", "40600000\n", "40600000\n"},
  };
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kCorpus)) {
    if (entry.is_regular_file()) ++files;
  }
  EXPECT_EQ(files, std::size(rows)) << "every corpus file has a row";
  for (const CorpusRow& row : rows) {
    const std::string input = read_file(kCorpus + row.file);
    for (const auto& [build, expected] :
         {std::pair{"wabrin", row.wabrin}, std::pair{"wabrin1", row.wabrin1}}) {
      SCOPED_TRACE(std::string(row.file) + ", " + build);
      const auto run = test_support::run(built_program("probe"), input,
                                         {.args = {"--build", build, "listread"}});
      const std::string want = expected;
      if (want.starts_with("F6")) {
        EXPECT_EQ(run.status(), 1);
        EXPECT_EQ(run.out, "");
        const std::size_t blank = want.find(' ');
        EXPECT_EQ(mask_report_lines(run.err),
                  report(want.substr(0, blank).c_str(), want.substr(blank + 1).c_str()));
      } else {
        EXPECT_EQ(run.status(), 0);
        EXPECT_EQ(run.out, want);
        EXPECT_EQ(run.err, "");
      }
    }
  }
}

TEST(ConsoleProbe, HugeInputsEndCleanly) {
  struct Row {
    const char* name;
    std::string input;
    std::string output;
    const char* code;
  };
  const Row rows[] = {
      {"a million digits", "1" + std::string(1'000'000, '0') + "\n", "", "F6103"},
      {"a value beyond what a line can hold", std::string(3 << 20, ' ') + "3.5\n", "", "F6407"},
      {"a value before a huge tail", "2.5" + std::string(3 << 20, ' ') + "\n", "40200000\n",
       nullptr},
      {"a million empty lines then a value", std::string(1'000'000, '\n') + "2.5\n", "40200000\n",
       nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto run = test_support::run(built_program("probe"), row.input, {.args = {"listread"}});
    EXPECT_EQ(run.out, row.output);
    EXPECT_EQ(run.status(), row.code == nullptr ? 0 : 1);
    if (row.code != nullptr) {
      EXPECT_NE(run.err.find(row.code), std::string::npos);
    }
  }
}

TEST(ConsoleProbe, FormattedReadsOverPipes) {
  struct Row {
    std::vector<std::string> args;
    std::string input;
    std::string output;
  };
  const Row rows[] = {
      {{"fread"}, "1.5,2.5\n", "3fc00000 40200000 00000000 00000000\n"},
      // «0 10 -1 1»: the first field collects 10-11, that is 1e-16.
      {{"fread"}, "0 10 -1 1\n", "24e69595 00000000 00000000 00000000\n"},
      {{"fread"}, ",5\n", "00000000 36a7c5ac 00000000 00000000\n"},
      {{"aread", "16"}, "Time\n", "[Time            ]\n"},
      {{"aread", "16"}, "\n", "[                ]\n"},
      {{"--build", "wabrin1", "aread", "5"}, std::string("ab\0", 3), std::string("[ab\0  ]\n", 8)},
      {{"aread", "5"}, std::string("ab\0", 3), "[ab   ]\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.back() + " «" + row.input + "»");
    const auto run = test_support::run(built_program("probe"), row.input, {.args = row.args});
    EXPECT_EQ(run.status(), 0);
    EXPECT_EQ(run.out, row.output);
  }
  const auto bad = run(built_program("probe"), "1.5x\n", {.args = {"fread"}});
  EXPECT_EQ(bad.status(), 1);
  EXPECT_EQ(mask_report_lines(bad.err), report("F6103", "invalid number"));
  for (const char* n : {"0", "-1", "x", "99999999999", "4097"}) {
    SCOPED_TRACE(n);
    const auto refused = run(built_program("probe"), "abc\n", {.args = {"aread", n}});
    EXPECT_EQ(refused.status(), 2);
    EXPECT_NE(refused.err.find("aread"), std::string::npos);
  }
}

// ---- On a real terminal -------------------------------------------------

TEST(ConsoleTerminal, AnswerIsTypedOnTheLineBelowThePrompt) {
  Process p(built_program("probe"), Channel::terminal, {.args = {"dialogue"}});
  ASSERT_TRUE(p.started());
  // The line end comes before anything is typed: the console state is shared.
  ASSERT_TRUE(p.wait_for("X = \r\n")) << test_support::c_escape(p.out());
  p.send("7\n");
  EXPECT_EQ(p.wait_exit().status(), 0);
  // The read ended the line, so the next record starts where the cursor stands.
  EXPECT_EQ(p.out(), "X = \r\nX IS 40e00000\r\n");

  // Redirected, the same bytes come out, but the line end only with the next record.
  const auto piped = run(built_program("probe"), "7\n", {.args = {"dialogue"}});
  EXPECT_EQ(piped.out, "X = \r\nX IS 40e00000\r\n");
}

TEST(ConsoleTerminal, BadAnswersEndWithTheReport) {
  struct Row {
    const char* name;
    std::string typed;
    const char* code;
    const char* message;
  };
  const Row rows[] = {
      {"letters", "x\n", "F6103", "invalid number"},
      {"Ctrl-Z line", "\x1a\n", "F6501", "end of file encountered"},
      {"Ctrl-Z after a value", "3.5\x1a\n", "F6501", "end of file encountered"},
      {"Ctrl-D at the start of a line", "\x04", "F6501", "end of file encountered"},
      // 131 characters and CR LF do not fit the 132 of a terminal line.
      {"overlong line", std::string(130, ' ') + "5\n", "F6407", "input line too long"},
      {"binary bytes", "\xff\xfe\x01\n", "F6103", "invalid number"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Process p(built_program("probe"), Channel::terminal, {.args = {"dialogue"}});
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_for("X = \r\n"));
    p.send(row.typed);
    EXPECT_EQ(p.wait_exit().status(), 1);
    // The read had not finished: its line is still open and is ended on the way out.
    EXPECT_EQ(p.out(), "X = \r\n\r\n");
    EXPECT_EQ(mask_report_lines(p.err()), report(row.code, row.message));
  }
}

TEST(ConsoleTerminal, ValueReadThroughTheTerminal) {
  Process p(built_program("probe"), Channel::terminal, {.args = {"listread"}});
  ASSERT_TRUE(p.started());
  p.send("\n   \n" + std::string(126, ' ') + "3.5\n");
  EXPECT_EQ(p.wait_exit().status(), 0);
  EXPECT_EQ(p.out(), "40600000\n");
}

// ---- The pause runs the command interpreter ----------------------------

class PauseCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    stub_ = (dir_ / "comspec").string();
    record_ = (dir_ / "args.txt").string();
    std::ofstream(stub_) << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \""
                         << record_ << "\"\n";
    std::filesystem::permissions(stub_, std::filesystem::perms::owner_all);
  }
  std::string recorded() const { return read_file(record_); }

  // One folder per test process: a shared record file would let one test
  // see another's command run.
  const test_support::ScratchDir dir_{"console-pause"};
  std::string stub_;
  std::string record_;
};

TEST_F(PauseCommand, ComspecGetsSlashCAndTheLineOnATerminal) {
  // The line leaves a canary file if a shell ever runs it instead of
  // handing it to COMSPEC untouched.
  Process p(built_program("probe"), Channel::terminal,
            {.args = {"pause"}, .env = {{"COMSPEC", stub_}, {"DIR", dir_.string()}}});
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(p.wait_for(" \r\n"));
  p.send("dir /w; touch \"$DIR/ran\" `touch \"$DIR/ran\"`  \t\n");
  EXPECT_EQ(p.wait_exit().status(), 0);
  EXPECT_EQ(recorded(), "[/c][dir /w; touch \"$DIR/ran\" `touch \"$DIR/ran\"`]");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "ran")) << "a shell ran the line";
}

TEST_F(PauseCommand, WithoutComspecTheShellRunsTheLine) {
  // A relative path keeps the line short, wherever the build tree is.
  const auto run = test_support::run(built_program("probe"), "printf '%s' ran > args.txt\n",
                                     {.args = {"pause"}, .directory = dir_});
  EXPECT_EQ(run.status(), 0) << run.err;
  EXPECT_EQ(run.out, " \r\n");
  EXPECT_EQ(recorded(), "ran");
}

TEST_F(PauseCommand, BlankOrOneCharacterOrEndOfInputRunsNothing) {
  for (const char* answer : {"\n", "   \n", "q\n", ""}) {
    SCOPED_TRACE(test_support::c_escape(answer));
    const auto run = test_support::run(built_program("probe"), answer,
                                       {.args = {"pause"}, .env = {{"COMSPEC", stub_}}});
    EXPECT_EQ(run.status(), 0);
    EXPECT_EQ(run.out, " \r\n");
    EXPECT_FALSE(std::filesystem::exists(record_));
  }
}

}  // namespace
