// The terminal view of the real program on a pseudo-terminal: the start-up
// question and the answers typed meanwhile, the sixel picture against the
// snapshot, and the terminal put back on a signal and on a fatal report.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "platform/present/term_query.h"
#include "tests/e2e/view_png.h"
#include "tests/support/files.h"
#include "tests/support/png_decode.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using test_support::Channel;
using test_support::Process;
using test_support::Result;

const std::string kProgram = test_support::built_program("wabrin");
constexpr std::string_view kAnswers = "N\nTIME\nAMPLITUDE\nSINE WAVE\n";
constexpr std::string_view kEnter = "\x1b[?1049h";
constexpr std::string_view kLeave = "\x1b[?1049l";

// The terminal view on a terminal as a person's is: cooked, 80 x 25,
// standard error on it too.
test_support::Options on_terminal(test_support::EnvChanges env) {
  env.emplace("WABRIN_DISPLAY", "terminal");
  env.emplace("TERM", "xterm-256color");
  return {
      .env = env, .terminal_mode = test_support::TerminalMode::cooked, .error_on_terminal = true};
}

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag;
}

TEST(TerminalView, AsksOnceBeforeThePromptAndKeepsWhatWasTypedMeanwhile) {
  Process child(kProgram, Channel::terminal, on_terminal({}));
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.wait_for(platform::present::kTerminalQuery));
  EXPECT_EQ(child.out().find(platform::present::kTerminalQuery), 0u)
      << "the question comes before anything else";
  // The user is quicker than the terminal: the amplitude comes first, the
  // reply after it (a VT340-like terminal with sixel).
  child.send("1\n");
  child.send("\x1b[?2;0;800;600S\x1b[?63;1;2;4;6c");
  ASSERT_TRUE(child.wait_for("Do you wish to set your own scales?")) << child.out();
  EXPECT_EQ(child.out().find("AMPLITUDE OF SINE WAVE"), child.out().rfind("AMPLITUDE OF SINE WAVE"))
      << "the amplitude typed early was read, not asked for again";
  child.send(kAnswers);
  ASSERT_TRUE(child.wait_for(kEnter));
  EXPECT_TRUE(child.wait_for("\x1b\\", child.out().find(kEnter)))
      << "a sixel picture, as the reply said";
  EXPECT_EQ(child.out().find("\x1b[?2;0"), std::string::npos) << "no reply echoed back";
  EXPECT_EQ(child.out().find(platform::present::kTerminalQuery, 1), std::string::npos)
      << "asked only once";
}

// A terminal slower than the wait: its reply comes after the prompt, in
// front of the user's answer, and must not spoil it.
TEST(TerminalView, ReplyAfterTheWaitIsNotReadAsAnAnswer) {
  Process child(kProgram, Channel::terminal, on_terminal({}));
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.wait_for("AMPLITUDE OF SINE WAVE")) << "asked, waited, went on";
  child.send("\x1b[?63;1;2;4c1\n");
  ASSERT_TRUE(child.wait_for("Do you wish to set your own scales?")) << child.out();
  EXPECT_EQ(child.out().find("run-time error"), std::string::npos);
}

TEST(TerminalView, SixelPictureIsTheSnapshotWithRowsDoubled) {
  if (test_support::find_program("sixel2png").empty()) GTEST_SKIP() << "no sixel2png";
  const test_support::ScratchDir dir("view-sixel");
  Process child(
      kProgram, Channel::terminal,
      on_terminal({{"WABRIN_TERMINAL", "sixel"}, {"WABRIN_SNAPSHOTS", (dir / "shots").string()}}));
  ASSERT_TRUE(child.started());
  child.send("1\n");
  child.send(kAnswers);
  ASSERT_TRUE(child.wait_for(kEnter));
  ASSERT_TRUE(child.wait_for("\x1bP", child.out().find(kEnter)));
  const std::size_t start = child.out().find("\x1bP", child.out().find(kEnter));
  ASSERT_TRUE(child.wait_for("\x1b\\", start));
  const std::size_t end = child.out().find("\x1b\\", start) + 2;
  test_support::write_file(dir / "picture.six", child.out().substr(start, end - start));
  const Result decoded = test_support::run(
      "sixel2png", "",
      {.args = {"-i", (dir / "picture.six").string(), "-o", (dir / "picture.png").string()}});
  ASSERT_EQ(decoded.status(), 0) << decoded.err;
  const std::string png = test_support::read_file(dir / "shots" / "screen-0001.png");
  const auto snapshot = test_support::decode_png(std::vector<common::u8>(png.begin(), png.end()));
  ASSERT_TRUE(snapshot) << "the snapshot taken at the same pause";
  const view_test::Gray image = view_test::read_png((dir / "picture.png").string());
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 400);
  int wrong = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const int want = (*snapshot)[static_cast<std::size_t>((y / 2) * 640 + x)] ? 255 : 0;
      if (image.pixels[static_cast<std::size_t>(y * 640 + x)] != want && wrong++ < 5)
        ADD_FAILURE() << "pixel " << x << "," << y;
    }
  EXPECT_EQ(wrong, 0);
}

TEST(TerminalView, SigintInGraphicsModePutsTheTerminalBack) {
  Process child(kProgram, Channel::terminal, on_terminal({{"WABRIN_TERMINAL", "blocks"}}));
  ASSERT_TRUE(child.started());
  child.send("1\n");
  child.send(kAnswers);
  ASSERT_TRUE(child.wait_for(kEnter));
  ASSERT_TRUE(child.wait_for("\x1b[?25h", child.out().find(kEnter))) << "the picture is drawn";
  const std::size_t before = child.out().size();
  child.signal(SIGINT);
  const Result& r = child.wait_exit();
  EXPECT_EQ(r.signal, SIGINT) << "ended by the signal itself";
  EXPECT_NE(r.out.find(kLeave, before), std::string::npos) << "main screen back";
  EXPECT_NE(r.out.find("\x1b[?25h", before), std::string::npos) << "cursor shown";
  EXPECT_TRUE(same_modes(child.terminal_settings(), child.initial_terminal_settings()));
}

// Ctrl-Z at the pause, under a shell with job control as a person has:
// while the program is stopped the shell has its main screen and modes,
// and when it goes on (fg) the graph is drawn again.
TEST(TerminalView, StoppedAtAGraphTheShellGetsItsScreenBackAndTheGraphReturns) {
  if (test_support::find_program("bash").empty()) GTEST_SKIP() << "no bash";
  // The program is a job of its own; the test types a line to say fg.
  const std::string script =
      "\"$0\"; echo '[stopped]'; stty -g; read -r _; fg >/dev/null; echo '[ended]'";
  test_support::Options options = on_terminal({{"WABRIN_TERMINAL", "blocks"}});
  options.args = {"--norc", "--noprofile", "-m", "-c", script, kProgram};
  Process child("bash", Channel::terminal, options);
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.wait_for("AMPLITUDE OF SINE WAVE"));
  child.send("1\n");
  child.send(kAnswers);
  ASSERT_TRUE(child.wait_for(kEnter));
  const std::size_t shown = child.out().find(kEnter);
  ASSERT_TRUE(child.wait_for("\x1b[?25h", shown)) << "the picture is drawn";
  ASSERT_TRUE(child.wait_for("SINE WAVE", shown));
  // The terminal's stop key, as the line discipline sends it to the job.
  child.send("\x1a");
  ASSERT_TRUE(child.wait_for("[stopped]", shown)) << child.out();
  const std::size_t stopped = child.out().find("[stopped]", shown);
  const std::string before_stop = child.out().substr(shown, stopped - shown);
  EXPECT_NE(before_stop.find(kLeave), std::string::npos) << "main screen back for the shell";
  EXPECT_NE(before_stop.find("\x1b[?25h", before_stop.find(kLeave)), std::string::npos)
      << "cursor shown";
  EXPECT_TRUE(same_modes(child.terminal_settings(), child.initial_terminal_settings()));
  child.send("\n");  // fg
  ASSERT_TRUE(child.wait_for(kEnter, stopped)) << "the alternate screen again";
  const std::size_t back = child.out().find(kEnter, stopped);
  ASSERT_TRUE(child.wait_for("SINE WAVE", back)) << "the graph drawn again";
  ASSERT_TRUE(child.wait_for("\x1b[?25h", back));
  // Still at the pause: the answers go on as before.
  child.send("\n\n");
  ASSERT_TRUE(child.wait_for("AMPLITUDE OF SINE WAVE", back)) << child.out().substr(back);
}

TEST(TerminalView, SignalDuringTheQuestionRestoresTheTermios) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    // The question is written once the terminal is raw, and with no reply
    // the program keeps it raw for the whole wait: a minute here, so the
    // signal always strikes inside it.
    Process child(kProgram, Channel::terminal, on_terminal({{"WABRIN_QUERY_WAIT", "60000"}}));
    ASSERT_TRUE(child.wait_for(platform::present::kTerminalQuery));
    ASSERT_FALSE(same_modes(child.terminal_settings(), child.initial_terminal_settings()))
        << "raw while asking";
    child.signal(signal_number);
    const Result& r = child.wait_exit();
    EXPECT_EQ(r.signal, signal_number);
    EXPECT_TRUE(same_modes(child.terminal_settings(), child.initial_terminal_settings()));
  }
}

// Input that ends during a graph: the pauses take it as an answer, the
// graph is left, and the report of the next read lands on the main screen,
// which is what stays when the program has ended.
TEST(TerminalView, InputEndingDuringAGraphEndsOnTheMainScreen) {
  Process child(kProgram, Channel::terminal, on_terminal({{"WABRIN_TERMINAL", "blocks"}}));
  ASSERT_TRUE(child.started());
  child.send("1\n");
  child.send(kAnswers);
  ASSERT_TRUE(child.wait_for(kEnter));
  ASSERT_TRUE(child.wait_for("\x1b[?25h", child.out().find(kEnter)));
  // Each end of input answers one read: the first pause, the second (the
  // overlay is drawn), then the amplitude question, whose read fails.
  std::size_t before = child.out().size();
  child.send_end_of_input();
  ASSERT_TRUE(child.wait_for("\x1b[?25h", before)) << "the overlay at the second pause";
  before = child.out().size();
  child.send_end_of_input();
  ASSERT_TRUE(child.wait_for("AMPLITUDE OF SINE WAVE", before)) << "the next cycle asks";
  child.send_end_of_input();
  const Result& r = child.wait_exit();
  EXPECT_EQ(r.exit_code, 1);
  const std::size_t leave = child.out().rfind(kLeave);
  const std::size_t report = child.out().rfind("run-time error");
  ASSERT_NE(report, std::string::npos) << child.out();
  ASSERT_NE(leave, std::string::npos);
  EXPECT_LT(leave, report) << "the report is written on the main screen, which stays";
}

TEST(TerminalView, ResizedTerminalGetsThePictureAgainWhileWaiting) {
  Process child(kProgram, Channel::terminal, on_terminal({{"WABRIN_TERMINAL", "blocks"}}));
  ASSERT_TRUE(child.started());
  child.send("1\n");
  child.send(kAnswers);
  ASSERT_TRUE(child.wait_for(kEnter));
  ASSERT_TRUE(child.wait_for("\x1b[25;1H", child.out().find(kEnter))) << "80 x 25 first";
  const std::size_t before = child.out().size();
  child.resize(40, 12);
  ASSERT_TRUE(child.wait_for("\x1b[?25h", before)) << "redrawn without any input";
  const std::string redraw = child.out().substr(before);
  EXPECT_NE(redraw.find("\x1b[2J"), std::string::npos) << "old cells cleared";
  EXPECT_NE(redraw.find("\x1b[12;1H"), std::string::npos);
  EXPECT_EQ(redraw.find("\x1b[13;1H"), std::string::npos) << "fitted to 40 x 12";
}

TEST(TerminalView, SettingsThatCannotBeHonouredStopBeforeTheDialogue) {
  struct Row {
    test_support::EnvChanges set;
    const char* message;
  };
  const Row rows[] = {
      {.set = {{"WABRIN_DISPLAY", "terminal"}}, .message = "standard output is not a terminal"},
      {.set = {{"WABRIN_DISPLAY", "windows"}}, .message = "WABRIN_DISPLAY=windows: not a view"},
      {.set = {{"WABRIN_DISPLAY", "none"}, {"WABRIN_TERMINAL", "sixels"}},
       .message = "WABRIN_TERMINAL=sixels: use one of"},
      {.set = {{"WABRIN_DISPLAY", "none"}, {"WABRIN_WINDOW", "3:2"}},
       .message = "WABRIN_WINDOW=3:2"},
      // No desktop: SDL is not even asked (it would try the console's own
      // display devices and print its own complaints).
      {.set = {{"WABRIN_DISPLAY", "window"}},
       .message = WABRIN_HAVE_SDL ? "WABRIN_DISPLAY=window: no desktop" : "WABRIN_DISPLAY=window"},
      // Control bytes of a setting are shown as escapes, not sent raw.
      {.set = {{"WABRIN_DISPLAY", "\x1b]2;x\x07"}}, .message = "WABRIN_DISPLAY=\\x1b]2;x\\x07"},
      {.set = {{"WABRIN_DISPLAY", "none"}, {"WABRIN_QUERY_WAIT", "soon"}},
       .message = "WABRIN_QUERY_WAIT=soon: milliseconds, from 1 to 60000"},
      {.set = {{"WABRIN_DISPLAY", "none"}, {"WABRIN_QUERY_WAIT", "0"}},
       .message = "WABRIN_QUERY_WAIT=0"},
      {.set = {{"WABRIN_DISPLAY", "none"}, {"WABRIN_QUERY_WAIT", "60001"}},
       .message = "WABRIN_QUERY_WAIT=60001"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.message);
    const Result p = test_support::run(kProgram, "", {.env = r.set});
    EXPECT_EQ(p.status(), 2);
    EXPECT_EQ(p.out, "") << "no dialogue";
    EXPECT_EQ(p.err.rfind("wabrin: ", 0), 0u) << p.err;
    EXPECT_NE(p.err.find(r.message), std::string::npos) << p.err;
  }
}

TEST(TerminalView, UnsetChoosesNothingWithoutATerminalAndWritesOnlyTheDialogue) {
  const Result p = test_support::run(kProgram, "", {.env = {{"TERM", "xterm-256color"}}});
  EXPECT_EQ(p.status(), 1) << "input ended at the first question: " << p.err;
  EXPECT_EQ(p.out.rfind("AMPLITUDE OF SINE WAVE = ", 0), 0u) << p.out;
  EXPECT_EQ(p.out.find('\x1b'), std::string::npos) << "no escape on a pipe";
}

}  // namespace
