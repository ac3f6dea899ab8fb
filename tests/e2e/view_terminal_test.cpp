// The terminal view of the real program on a pseudo-terminal: the start-up
// question and the answers typed meanwhile, the sixel picture against the
// snapshot, and the terminal put back on a signal and on a fatal report.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/present/term_query.h"
#include "tests/e2e/view_png.h"
#include "tests/e2e/view_pty.h"
#include "tests/support/png_decode.h"

namespace {

namespace fs = std::filesystem;
using view_test::PtyChild;

const std::string kProgram = std::string(WABRIN_BIN_DIR) + "/wabrin";
const std::vector<std::string> kUnset{"DISPLAY",      "WAYLAND_DISPLAY", "TMUX",
                                      "TERM_PROGRAM", "WABRIN_TERMINAL", "WABRIN_SNAPSHOTS",
                                      "WABRIN_TRACE", "COMSPEC"};
constexpr std::string_view kAnswers = "N\nTIME\nAMPLITUDE\nSINE WAVE\n";
constexpr std::string_view kEnter = "\x1b[?1049h";
constexpr std::string_view kLeave = "\x1b[?1049l";
// For the steps that go through a shell and its job control.
constexpr std::chrono::milliseconds kSlow{15000};

std::map<std::string, std::string> settings(std::map<std::string, std::string> more) {
  more.emplace("WABRIN_DISPLAY", "terminal");
  more.emplace("TERM", "xterm-256color");
  return more;
}

fs::path scratch(const std::string& name) {
  const fs::path dir = fs::path(WABRIN_BINARY_DIR) / "view-tests" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag;
}

TEST(TerminalView, AsksOnceBeforeThePromptAndKeepsWhatWasTypedMeanwhile) {
  PtyChild child(kProgram, settings({}), kUnset);
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.wait_for(platform::present::kTerminalQuery));
  EXPECT_EQ(child.output().find(platform::present::kTerminalQuery), 0u)
      << "the question comes before anything else";
  // The user is quicker than the terminal: the amplitude comes first, the
  // reply after it (a VT340-like terminal with sixel).
  child.send("1\n");
  child.send("\x1b[?2;0;800;600S\x1b[?63;1;2;4;6c");
  ASSERT_TRUE(child.wait_for("Do you wish to set your own scales?")) << child.output();
  EXPECT_EQ(child.output().find("AMPLITUDE OF SINE WAVE"),
            child.output().rfind("AMPLITUDE OF SINE WAVE"))
      << "the amplitude typed early was read, not asked for again";
  child.send(kAnswers);
  ASSERT_TRUE(child.wait_for(kEnter));
  EXPECT_TRUE(child.wait_for("\x1b\\", child.output().find(kEnter)))
      << "a sixel picture, as the reply said";
  EXPECT_EQ(child.output().find("\x1b[?2;0"), std::string::npos) << "no reply echoed back";
  EXPECT_EQ(child.output().find(platform::present::kTerminalQuery, 1), std::string::npos)
      << "asked only once";
}

// A terminal slower than the wait: its reply comes after the prompt, in
// front of the user's answer, and must not spoil it.
TEST(TerminalView, ReplyAfterTheWaitIsNotReadAsAnAnswer) {
  PtyChild child(kProgram, settings({}), kUnset);
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.wait_for("AMPLITUDE OF SINE WAVE")) << "asked, waited, went on";
  child.send("\x1b[?63;1;2;4c1\n");
  ASSERT_TRUE(child.wait_for("Do you wish to set your own scales?")) << child.output();
  EXPECT_EQ(child.output().find("run-time error"), std::string::npos);
}

TEST(TerminalView, SixelPictureIsTheSnapshotWithRowsDoubled) {
  if (std::system("command -v sixel2png >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sixel2png";
  const fs::path dir = scratch("sixel");
  PtyChild child(
      kProgram,
      settings({{"WABRIN_TERMINAL", "sixel"}, {"WABRIN_SNAPSHOTS", (dir / "shots").string()}}),
      kUnset);
  ASSERT_TRUE(child.started());
  child.send("1\n");
  child.send(kAnswers);
  ASSERT_TRUE(child.wait_for(kEnter));
  ASSERT_TRUE(child.wait_for("\x1bP", child.output().find(kEnter)));
  const std::size_t start = child.output().find("\x1bP", child.output().find(kEnter));
  ASSERT_TRUE(child.wait_for("\x1b\\", start));
  const std::size_t end = child.output().find("\x1b\\", start) + 2;
  {
    std::ofstream(dir / "picture.six", std::ios::binary)
        << child.output().substr(start, end - start);
  }
  ASSERT_EQ(std::system(("sixel2png -i '" + (dir / "picture.six").string() + "' -o '" +
                         (dir / "picture.png").string() + "'")
                            .c_str()),
            0);
  std::ifstream in(dir / "shots" / "screen-0001.png", std::ios::binary);
  const auto snapshot =
      test_support::decode_png(std::vector<common::u8>(std::istreambuf_iterator<char>(in), {}));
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
  PtyChild child(kProgram, settings({{"WABRIN_TERMINAL", "blocks"}}), kUnset);
  ASSERT_TRUE(child.started());
  child.send("1\n");
  child.send(kAnswers);
  ASSERT_TRUE(child.wait_for(kEnter));
  ASSERT_TRUE(child.wait_for("\x1b[?25h", child.output().find(kEnter))) << "the picture is drawn";
  const std::size_t before = child.output().size();
  ::kill(child.pid(), SIGINT);
  const auto status = child.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT) << "ended by the signal itself";
  EXPECT_NE(child.output().find(kLeave, before), std::string::npos) << "main screen back";
  EXPECT_NE(child.output().find("\x1b[?25h", before), std::string::npos) << "cursor shown";
  EXPECT_TRUE(same_modes(child.termios_now(), child.initial_termios()));
}

// Ctrl-Z at the pause, under a shell with job control as a person has:
// while the program is stopped the shell has its main screen and modes,
// and when it goes on (fg) the graph is drawn again.
TEST(TerminalView, StoppedAtAGraphTheShellGetsItsScreenBackAndTheGraphReturns) {
  if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "no bash";
  // The program is a job of its own; the test types a line to say fg.
  const std::string script =
      "\"$0\"; echo '[stopped]'; stty -g; read -r _; fg >/dev/null; echo '[ended]'";
  PtyChild child("bash", settings({{"WABRIN_TERMINAL", "blocks"}}), kUnset, 80, 25,
                 {"--norc", "--noprofile", "-m", "-c", script, kProgram});
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.wait_for("AMPLITUDE OF SINE WAVE", 0, kSlow));
  child.send("1\n");
  child.send(kAnswers);
  ASSERT_TRUE(child.wait_for(kEnter, 0, kSlow));
  const std::size_t shown = child.output().find(kEnter);
  ASSERT_TRUE(child.wait_for("\x1b[?25h", shown, kSlow)) << "the picture is drawn";
  ASSERT_TRUE(child.wait_for("SINE WAVE", shown, kSlow));
  // The terminal's stop key, as the line discipline sends it to the job.
  child.send("\x1a");
  ASSERT_TRUE(child.wait_for("[stopped]", shown, kSlow)) << child.output();
  const std::size_t stopped = child.output().find("[stopped]", shown);
  const std::string before_stop = child.output().substr(shown, stopped - shown);
  EXPECT_NE(before_stop.find(kLeave), std::string::npos) << "main screen back for the shell";
  EXPECT_NE(before_stop.find("\x1b[?25h", before_stop.find(kLeave)), std::string::npos)
      << "cursor shown";
  EXPECT_TRUE(same_modes(child.termios_now(), child.initial_termios()));
  child.send("\n");  // fg
  ASSERT_TRUE(child.wait_for(kEnter, stopped, kSlow)) << "the alternate screen again";
  const std::size_t back = child.output().find(kEnter, stopped);
  ASSERT_TRUE(child.wait_for("SINE WAVE", back, kSlow)) << "the graph drawn again";
  ASSERT_TRUE(child.wait_for("\x1b[?25h", back, kSlow));
  // Still at the pause: the answers go on as before.
  child.send("\n\n");
  ASSERT_TRUE(child.wait_for("AMPLITUDE OF SINE WAVE", back, kSlow)) << child.output().substr(back);
}

TEST(TerminalView, SignalDuringTheQuestionRestoresTheTermios) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    // The question is written once the terminal is in its raw state; the
    // 300 ms wait for a reply is the window to strike in. On a loaded
    // machine this test may see the question only after the wait is over,
    // so it tries again until it catches the terminal raw.
    bool struck = false;
    for (int attempt = 0; attempt < 10 && !struck; ++attempt) {
      PtyChild child(kProgram, settings({}), kUnset);
      ASSERT_TRUE(child.started());
      ASSERT_TRUE(child.wait_for(platform::present::kTerminalQuery));
      if (same_modes(child.termios_now(), child.initial_termios())) {
        ::kill(child.pid(), SIGKILL);
        (void)child.wait_exit();
        continue;
      }
      struck = true;
      ::kill(child.pid(), signal_number);
      const auto status = child.wait_exit();
      ASSERT_TRUE(status);
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal_number);
      EXPECT_TRUE(same_modes(child.termios_now(), child.initial_termios()));
    }
    EXPECT_TRUE(struck) << "never caught the terminal raw while asking";
  }
}

// Input that ends during a graph: the pauses take it as an answer, the
// graph is left, and the report of the next read lands on the main screen,
// which is what stays when the program has ended.
TEST(TerminalView, InputEndingDuringAGraphEndsOnTheMainScreen) {
  PtyChild child(kProgram, settings({{"WABRIN_TERMINAL", "blocks"}}), kUnset);
  ASSERT_TRUE(child.started());
  child.send("1\n");
  child.send(kAnswers);
  ASSERT_TRUE(child.wait_for(kEnter));
  ASSERT_TRUE(child.wait_for("\x1b[?25h", child.output().find(kEnter)));
  std::optional<int> status;
  for (int i = 0; i < 5 && !status; ++i) {
    child.send("\x04");
    status = child.wait_exit(std::chrono::milliseconds(1000));
  }
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
  const std::size_t leave = child.output().rfind(kLeave);
  const std::size_t report = child.output().rfind("run-time error");
  ASSERT_NE(report, std::string::npos) << child.output();
  ASSERT_NE(leave, std::string::npos);
  EXPECT_LT(leave, report) << "the report is written on the main screen, which stays";
}

TEST(TerminalView, ResizedTerminalGetsThePictureAgainWhileWaiting) {
  PtyChild child(kProgram, settings({{"WABRIN_TERMINAL", "blocks"}}), kUnset);
  ASSERT_TRUE(child.started());
  child.send("1\n");
  child.send(kAnswers);
  ASSERT_TRUE(child.wait_for(kEnter));
  ASSERT_TRUE(child.wait_for("\x1b[25;1H", child.output().find(kEnter))) << "80 x 25 first";
  const std::size_t before = child.output().size();
  child.resize(40, 12);
  ASSERT_TRUE(child.wait_for("\x1b[?25h", before)) << "redrawn without any input";
  const std::string redraw = child.output().substr(before);
  EXPECT_NE(redraw.find("\x1b[2J"), std::string::npos) << "old cells cleared";
  EXPECT_NE(redraw.find("\x1b[12;1H"), std::string::npos);
  EXPECT_EQ(redraw.find("\x1b[13;1H"), std::string::npos) << "fitted to 40 x 12";
}

struct Piped {
  int status = -1;
  std::string out, err;
};

// The program with standard input from /dev/null and the other two on pipes.
Piped run_piped(const std::map<std::string, std::string>& set,
                const std::vector<std::string>& unset) {
  int out[2], err[2];
  Piped r;
  if (::pipe(out) != 0 || ::pipe(err) != 0) return r;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0), ::dup2(out[1], 1), ::dup2(err[1], 2);
    for (const auto& name : unset) ::unsetenv(name.c_str());
    for (const auto& [name, value] : set) ::setenv(name.c_str(), value.c_str(), 1);
    ::execl(kProgram.c_str(), kProgram.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]), ::close(err[1]);
  // Small outputs: read one pipe to its end, then the other.
  for (auto [fd, text] : {std::pair{out[0], &r.out}, std::pair{err[0], &r.err}}) {
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
      text->append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

TEST(TerminalView, SettingsThatCannotBeHonouredStopBeforeTheDialogue) {
  struct Row {
    std::map<std::string, std::string> set;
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
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.message);
    const Piped p = run_piped(r.set, kUnset);
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.out, "") << "no dialogue";
    EXPECT_EQ(p.err.rfind("wabrin: ", 0), 0u) << p.err;
    EXPECT_NE(p.err.find(r.message), std::string::npos) << p.err;
  }
}

TEST(TerminalView, UnsetChoosesNothingWithoutATerminalAndWritesOnlyTheDialogue) {
  const Piped p = run_piped({{"TERM", "xterm-256color"}}, [] {
    auto names = kUnset;
    names.push_back("WABRIN_DISPLAY");
    return names;
  }());
  EXPECT_EQ(p.status, 1) << "input ended at the first question: " << p.err;
  EXPECT_EQ(p.out.rfind("AMPLITUDE OF SINE WAVE = ", 0), 0u) << p.out;
  EXPECT_EQ(p.out.find('\x1b'), std::string::npos) << "no escape on a pipe";
}

}  // namespace
