// The test harness itself, on the shell and the standard tools: both outputs
// read together, a timeout on every wait that takes the whole process group
// down, a clean environment, and terminals that are real terminals.
#include "tests/support/process.h"

#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/files.h"

namespace {

using std::chrono::milliseconds;
using test_support::Channel;
using test_support::Options;
using test_support::Process;
using test_support::Result;
using test_support::run;
using test_support::TerminalMode;

Options shell(const std::string& script) { return Options{.args = {"-c", script}}; }

TEST(Harness, ReadsBothOutputsAsTheyComeWhateverTheOrder) {
  // Each writes far more than a pipe holds to one stream before touching
  // the other: a reader that drained one to its end first would stall.
  const std::string mib = "head -c 1048576 /dev/zero | tr '\\0' ";
  for (const std::string& script : {mib + "o; " + mib + "e >&2", mib + "e >&2; " + mib + "o"}) {
    SCOPED_TRACE(script);
    const Result r = run("/bin/sh", "", shell(script));
    EXPECT_EQ(r.status(), 0);
    EXPECT_EQ(r.out, std::string(1 << 20, 'o'));
    EXPECT_EQ(r.err, std::string(1 << 20, 'e'));
  }
}

TEST(Harness, WritesInputWhileReadingOutput) {
  // cat gives back what it reads at once: writing all input before reading
  // any output would stall once both pipes are full.
  std::string input;
  for (int i = 0; input.size() < (3u << 20); ++i) input += std::to_string(i) + "\n";
  const Result r = run("/bin/cat", input);
  EXPECT_EQ(r.status(), 0);
  EXPECT_EQ(r.out, input);
  // A program that reads nothing: the closed pipe does not end the test.
  const Result ignored = run("/bin/true", input);
  EXPECT_EQ(ignored.status(), 0);
}

TEST(Harness, TellsAnExitFromASignal) {
  struct Row {
    const char* script;
    int exit_code, signal, status;
  };
  const Row rows[] = {
      {"exit 0", 0, 0, 0},
      {"exit 3", 3, 0, 3},
      {"kill -TERM $$", -1, SIGTERM, 128 + SIGTERM},
      {"kill -INT $$", -1, SIGINT, 128 + SIGINT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.script);
    const Result r = run("/bin/sh", "", shell(row.script));
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, row.exit_code);
    EXPECT_EQ(r.signal, row.signal);
    EXPECT_EQ(r.status(), row.status);
  }
}

TEST(Harness, ATimeoutKillsTheWholeProcessGroup) {
  Result r;
  // A background child that would outlive the shell if only the shell died.
  EXPECT_NONFATAL_FAILURE(
      r = run("/bin/sh", "", shell("sleep 60 & echo $!; wait"), milliseconds(300)),
      "did not end within");
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.status(), -1);
  const std::string sleeper = r.out.substr(0, r.out.find('\n'));
  ASSERT_FALSE(sleeper.empty());
  // Killed with the group: gone, or a zombie until whoever adopted it reaps it.
  const auto dead = [&] {
    std::ifstream stat("/proc/" + sleeper + "/stat");
    std::string pid, name, state;
    return !(stat >> pid >> name >> state) || state == "Z";
  };
  EXPECT_TRUE(test_support::eventually(dead)) << "the background sleep " << sleeper << " survived";
}

TEST(Harness, EveryWaitHasATimeout) {
  Process p("/bin/sh", Channel::pipes, shell("read x; echo never"));
  ASSERT_TRUE(p.started());
  EXPECT_FALSE(p.wait_for("never", 0, milliseconds(100)));
  EXPECT_FALSE(p.wait_until([] { return false; }, milliseconds(100)));
  EXPECT_NONFATAL_FAILURE(p.wait_exit(milliseconds(100)), "did not end within 100 ms");
  // A program that reads nothing and ends nothing: the write gives up.
  Process stuck("/bin/sleep", Channel::pipes, Options{.args = {"60"}});
  EXPECT_NONFATAL_FAILURE(stuck.send(std::string(1 << 20, 'x'), milliseconds(100)),
                          "no room to write");
}

TEST(Harness, ChildrenStartFromACleanEnvironment) {
  // Set here for this test only: the test main cleared them at start.
  const char* inherited[] = {
      "WABRIN_DISPLAY", "WABRIN_ANYTHING_NEW", "COMSPEC", "DISPLAY",        "WAYLAND_DISPLAY",
      "TMUX",           "TERM_PROGRAM",        "TERM",    "SDL_VIDEODRIVER"};
  for (const char* name : inherited) ::setenv(name, "inherited", 1);
  ::setenv("WABRIN_HARNESS_KEPT", "no", 1);
  const Result r = run("/usr/bin/env", "",
                       Options{.env = {{"WABRIN_DISPLAY", "none"},
                                       {"HOME", std::nullopt},
                                       {"HARNESS_TEST_SET", "yes"}}});
  for (const char* name : inherited) ::unsetenv(name);
  ::unsetenv("WABRIN_HARNESS_KEPT");
  EXPECT_EQ(r.status(), 0);
  EXPECT_EQ(r.out.find("inherited"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("WABRIN_HARNESS_KEPT"), std::string::npos);
  EXPECT_NE(r.out.find("\nWABRIN_DISPLAY=none\n"), std::string::npos) << "a test sets it";
  EXPECT_NE(r.out.find("\nHARNESS_TEST_SET=yes\n"), std::string::npos);
  EXPECT_EQ(r.out.find("\nHOME="), std::string::npos) << "a test unsets it";
  EXPECT_NE(r.out.find("PATH="), std::string::npos) << "the rest is inherited";
}

TEST(Harness, ChildrenInheritOnlyTheirStandardStreamsAndLeadTheirOwnGroup) {
  const int leaked = ::open("/dev/null", O_RDONLY);  // not close-on-exec
  ASSERT_GE(leaked, 3);
  const Result r = run("/bin/sh", "",
                       shell("ls /proc/$$/fd | tr '\\n' ' '; echo; "
                             "ps -o pgid= -o sid= -p $$"));
  ::close(leaked);
  EXPECT_EQ(r.status(), 0) << r.err;
  const std::string fds = r.out.substr(0, r.out.find('\n'));
  EXPECT_EQ(fds, "0 1 2 ") << "descriptor " << leaked << " leaked";
  const std::string ids = r.out.substr(r.out.find('\n') + 1);
  int pgid = 0, sid = 0;
  ASSERT_EQ(std::sscanf(ids.c_str(), "%d %d", &pgid, &sid), 2) << ids;
  EXPECT_EQ(pgid, sid);
  EXPECT_NE(pgid, ::getpgrp()) << "not in the test's own group";
}

TEST(Harness, ProgramsThatCannotStartFailTheTest) {
  Result r;
  EXPECT_NONFATAL_FAILURE(r = run("/nonexistent/program"), "cannot start /nonexistent/program");
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.status(), -1);
  EXPECT_NONFATAL_FAILURE(r = run("no-such-program-anywhere"), "no program");
  EXPECT_EQ(test_support::find_program("sh").empty(), false);
}

TEST(Harness, RunsInTheGivenDirectory) {
  const test_support::ScratchDir dir("harness-dir");
  const Result r = run("/bin/pwd", "", Options{.directory = dir});
  EXPECT_EQ(r.out, std::filesystem::canonical(dir.path()).string() + "\n");
}

TEST(Harness, RedirectsStandardDescriptorsAsAsked) {
  using test_support::Redirect;
  const test_support::ScratchDir dir("harness-redirect");
  test_support::write_file(dir / "in.txt", "from a file\n");
  // Input from a file, output into one.
  Result r = run("/bin/cat", "",
                 Options{.input = Redirect::existing(dir / "in.txt"),
                         .output = Redirect::file(dir / "out.txt")});
  EXPECT_EQ(r.status(), 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(test_support::read_file(dir / "out.txt"), "from a file\n");
  // Closed descriptors stay closed.
  r = run("/bin/sh", "",
          Options{.args = {"-c", "ls /proc/$$/fd | tr '\\n' ' ' >&2"},
                  .input = Redirect::closed(),
                  .output = Redirect::closed()});
  EXPECT_EQ(r.err, "2 ") << "only standard error open";
  // A reader that has gone: the write fails, the program lives on.
  r = run("/bin/sh", "",
          Options{.args = {"-c", "echo lost; echo \"status $?\" >&2"},
                  .output = Redirect::reader_gone()});
  EXPECT_EQ(r.signal, 0);
  EXPECT_NE(r.err.find("status 1"), std::string::npos) << r.err;
  // Input for a program whose standard input is not the harness's.
  EXPECT_NONFATAL_FAILURE(run("/bin/true", "lost", Options{.input = Redirect::closed()}),
                          "input given");
}

TEST(Harness, RunsCodeInAForkedCopyWithATimeout) {
  EXPECT_EQ(test_support::run_in_child([] { return 7; }).status(), 7);
  EXPECT_EQ(test_support::run_in_child([] { return ::raise(SIGTERM); }).signal, SIGTERM);
  Result r;
  EXPECT_NONFATAL_FAILURE(r = test_support::run_in_child(
                              [] {
                                ::pause();
                                return 0;
                              },
                              milliseconds(100)),
                          "did not end within 100 ms");
  EXPECT_TRUE(r.timed_out);
}

TEST(HarnessTerminal, IsTheProgramsControllingTerminalWithErrorOnAPipe) {
  Process p("/bin/sh", Channel::terminal,
            shell("test -t 0 && test -t 1 && echo terminal; test -t 2 || echo pipe >&2; "
                  "stty size; exec </dev/tty && echo controlling"));
  ASSERT_TRUE(p.started());
  const Result& r = p.wait_exit();
  EXPECT_EQ(r.status(), 0);
  // Exact mode: no CR added before LF.
  EXPECT_EQ(r.out, "terminal\n25 80\ncontrolling\n");
  EXPECT_EQ(r.err, "pipe\n");
}

TEST(HarnessTerminal, WaitsForThePromptThenTypes) {
  for (const TerminalMode mode : {TerminalMode::exact, TerminalMode::cooked}) {
    SCOPED_TRACE(mode == TerminalMode::exact ? "exact" : "cooked");
    Options options = shell("printf 'name? '; read x; echo \"got $x\"; read y; stty size");
    options.terminal_mode = mode;
    options.columns = 100;
    options.rows = 30;
    Process p("/bin/sh", Channel::terminal, options);
    ASSERT_TRUE(p.wait_for("name? "));
    p.send("bob\n");
    ASSERT_TRUE(p.wait_for("got bob"));
    p.resize(40, 12);
    p.send("\n");
    const Result& r = p.wait_exit();
    EXPECT_EQ(r.status(), 0);
    if (mode == TerminalMode::exact) {
      EXPECT_EQ(r.out, "name? got bob\n12 40\n");
    } else {
      // Echoed, and every LF written as CR LF.
      EXPECT_EQ(r.out, "name? bob\r\ngot bob\r\n\r\n12 40\r\n");
    }
  }
}

TEST(HarnessTerminal, EndOfInputAndSignals) {
  Process reader("/bin/cat", Channel::terminal);
  reader.send("line\n");
  ASSERT_TRUE(reader.wait_for("line\n"));
  reader.send_end_of_input();
  EXPECT_EQ(reader.wait_exit().status(), 0);

  Process sleeper("/bin/sleep", Channel::terminal, Options{.args = {"60"}});
  ASSERT_TRUE(sleeper.started());
  sleeper.signal(SIGTERM);
  const Result& r = sleeper.wait_exit();
  EXPECT_EQ(r.signal, SIGTERM);
  EXPECT_FALSE(r.timed_out);
}

}  // namespace
