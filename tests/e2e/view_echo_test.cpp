// The emulated screen does not depend on the view: a line typed at the
// terminal is echoed on it under every view alike, so the snapshot of the
// same typed session is the same whatever shows it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/pty.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits for `path`, collecting the terminal output meanwhile so the
// program never blocks on a full terminal.
bool wait_for_file(test_support::PtyProcess& p, const fs::path& path) {
  for (int i = 0; i < 200; ++i) {
    if (fs::exists(path)) return true;
    (void)p.wait_for("\x01not written\x01", std::chrono::milliseconds(25));
  }
  return fs::exists(path);
}

struct Session {
  std::string second_screen;  // screen-0002.txt
  std::string output;
};

Session typed_session(const std::string& view, const fs::path& dir) {
  Session s;
  fs::remove_all(dir);
  test_support::PtyOptions options;
  options.environment = {{"WABRIN_DISPLAY", view},
                         {"WABRIN_TERMINAL", "blocks"},
                         {"WABRIN_SNAPSHOTS", (dir / "shots").string()},
                         {"WABRIN_TRACE", std::nullopt},
                         {"WABRIN_WINDOW", std::nullopt},
                         {"COMSPEC", "/bin/true"},
                         {"TERM", "xterm-256color"},
                         {"TMUX", std::nullopt},
                         {"TERM_PROGRAM", std::nullopt},
                         {"DISPLAY", std::nullopt},
                         {"WAYLAND_DISPLAY", std::nullopt},
                         // The window on SDL's own off-screen display.
                         {"SDL_VIDEODRIVER", "offscreen"}};
  test_support::PtyProcess p(test_support::built_program("wabrin"), {}, options);
  if (!p.started()) return s;
  p.send("1\nN\nTime\nAmplitude\nSine wave\n");
  if (!wait_for_file(p, dir / "shots" / "screen-0001.txt")) {
    ADD_FAILURE() << view << ": no first pause\n" << p.output() << p.error();
    return s;
  }
  // Typed at the first pause, run by the interpreter (which does nothing).
  p.send("hello there\n");
  if (!wait_for_file(p, dir / "shots" / "screen-0002.txt")) {
    ADD_FAILURE() << view << ": no second pause\n" << p.output() << p.error();
    return s;
  }
  p.send("\n");
  p.send_end_of_input();
  const auto status = p.wait_exit();
  EXPECT_EQ(status, 1) << view << ": ends at the amplitude question\n" << p.error();
  s.second_screen = read_file(dir / "shots" / "screen-0002.txt");
  s.output = p.output();
  return s;
}

TEST(ViewEcho, TheScreenOfATypedSessionIsTheSameUnderEveryView) {
  const fs::path root = fs::path(WABRIN_BINARY_DIR) / "view-tests" / "echo";
  std::vector<std::string> views{"none", "terminal"};
  if (fs::exists(test_support::built_program("wabrin-window.so"))) views.push_back("window");
  const Session reference = typed_session("none", root / "none");
  ASSERT_FALSE(reference.second_screen.empty());
  // The answer to the first pause stands where it was typed: on the
  // graph's second line, over the top tick value.
  std::istringstream lines(reference.second_screen);
  std::string row;
  std::getline(lines, row);
  std::getline(lines, row);
  EXPECT_EQ(row.rfind("hello there", 0), 0u) << reference.second_screen;
  for (const std::string& view : views) {
    SCOPED_TRACE(view);
    const Session s = typed_session(view, root / view);
    EXPECT_EQ(s.second_screen, reference.second_screen);
  }
  fs::remove_all(root);
}

}  // namespace
