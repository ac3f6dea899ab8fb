// The emulated screen does not depend on the view: a line typed at the
// terminal is echoed on it under every view alike, so the snapshot of the
// same typed session is the same whatever shows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

// The second pause's cell text (screen-0002.txt) of one typed session.
std::string typed_session(const std::string& view, const fs::path& dir) {
  test_support::Process p(test_support::built_program("wabrin"), test_support::Channel::terminal,
                          {.env = {{"WABRIN_DISPLAY", view},
                                   {"WABRIN_TERMINAL", "blocks"},
                                   {"WABRIN_SNAPSHOTS", (dir / "shots").string()},
                                   {"COMSPEC", "/bin/true"},
                                   {"TERM", "xterm-256color"},
                                   // The window on SDL's own off-screen display.
                                   {"SDL_VIDEODRIVER", "offscreen"}}});
  if (!p.started()) return {};
  p.send("1\nN\nTime\nAmplitude\nSine wave\n");
  if (!p.wait_until([&] { return fs::exists(dir / "shots" / "screen-0001.txt"); })) {
    ADD_FAILURE() << view << ": no first pause\n" << p.out() << p.err();
    return {};
  }
  // Typed at the first pause, run by the interpreter (which does nothing).
  p.send("hello there\n");
  if (!p.wait_until([&] { return fs::exists(dir / "shots" / "screen-0002.txt"); })) {
    ADD_FAILURE() << view << ": no second pause\n" << p.out() << p.err();
    return {};
  }
  p.send("\n");
  p.send_end_of_input();
  EXPECT_EQ(p.wait_exit().status(), 1) << view << ": ends at the amplitude question\n" << p.err();
  return test_support::read_file(dir / "shots" / "screen-0002.txt");
}

TEST(ViewEcho, TheScreenOfATypedSessionIsTheSameUnderEveryView) {
  const test_support::ScratchDir root("view-echo");
  std::vector<std::string> views{"none", "terminal"};
  if (fs::exists(test_support::built_program("wabrin-window.so"))) views.push_back("window");
  const std::string reference = typed_session("none", root / "none");
  ASSERT_EQ(reference.size(), 25u * 81u);
  // The answer to the first pause stands where it was typed: on the
  // graph's second line, over the top tick value.
  EXPECT_EQ(reference.substr(81, 11), "hello there") << reference;
  for (const std::string& view : views) {
    SCOPED_TRACE(view);
    EXPECT_EQ(typed_session(view, root / view), reference);
  }
}

}  // namespace
