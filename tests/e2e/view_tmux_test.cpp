// The character view in a real terminal: the program runs inside tmux with
// the view chosen on its own (no setting), the keys are typed by tmux, and
// the captured pane must show the frame and every character of the graph
// where the emulated screen has them.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

std::vector<std::u32string> lines_of(const std::string& text) {
  std::vector<std::u32string> out(1);
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\n') {
      out.emplace_back();
      ++i;
      continue;
    }
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : (b & (0x7Fu >> n));
    for (std::size_t k = 1; k < n && i + k < text.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    out.back() += c;
    i += n;
  }
  return out;
}

char32_t at(const std::vector<std::u32string>& pane, int row, int column) {
  if (row >= static_cast<int>(pane.size())) return U' ';
  const std::u32string& line = pane[static_cast<std::size_t>(row)];
  return column < static_cast<int>(line.size()) ? line[static_cast<std::size_t>(column)] : U' ';
}

class InTmux : public testing::Test {
 protected:
  void SetUp() override {
    if (test_support::find_program("tmux").empty())
      GTEST_SKIP() << "tmux is not installed (scripts/setup.sh installs it)";
    dir_.emplace("view-tmux");
  }
  void TearDown() override {
    if (dir_) (void)tmux({"kill-server"});
  }

  // One tmux command on this test's own server.
  test_support::Result tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"-S", (*dir_ / "socket").string()});
    return test_support::run("tmux", "", {.args = args});
  }
  void keys(const std::string& text) {
    (void)tmux({"send-keys", "-t", "view", "-l", text});
    (void)tmux({"send-keys", "-t", "view", "Enter"});
  }
  std::string pane() { return tmux({"capture-pane", "-p", "-t", "view"}).out; }
  std::string alternate() {
    return tmux({"display-message", "-p", "-t", "view", "#{alternate_on}"}).out;
  }

  // The pane is another program's screen: look again until it shows.
  template <typename Ready>
  bool wait_until(Ready ready) {
    return test_support::eventually(ready, test_support::kWait, milliseconds(50));
  }

  void graph_stands_where_the_screen_puts_it(int rows);

  std::optional<test_support::ScratchDir> dir_;
};

// The graph in a pane of 80 columns and `rows` rows (25, or 24 where the
// empty text row 23 is left out and the rows below it move up by one).
void InTmux::graph_stands_where_the_screen_puts_it(int rows) {
  const std::string program = test_support::built_program("wabrin");
  const fs::path shots = *dir_ / "shots";
  // No WABRIN_DISPLAY: inside tmux the choice is the terminal view in
  // characters, without asking the terminal anything. The server starts
  // from the harness's clean environment, and the pane from the server's.
  const std::string command =
      "exec env WABRIN_SNAPSHOTS='" + shots.string() + "' '" + program + "'";
  ASSERT_EQ(tmux({"-f", "/dev/null", "new-session", "-d", "-s", "view", "-x", "80", "-y",
                  std::to_string(rows), command})
                .status(),
            0);
  ASSERT_TRUE(wait_until([&] {
    return pane().find("AMPLITUDE OF SINE WAVE =") != std::string::npos;
  })) << pane();
  for (const char* answer : {"1", "N", "TIME", "AMPLITUDE", "SINE WAVE"}) keys(answer);
  ASSERT_TRUE(wait_until([&] { return fs::exists(shots / "screen-0001.txt"); }));
  ASSERT_TRUE(wait_until([&] { return pane().find("SINE WAVE") < 80; })) << pane();
  EXPECT_EQ(alternate(), "1\n");

  const auto screen = lines_of(test_support::read_file(shots / "screen-0001.txt"));
  const auto shown = lines_of(pane());
  ASSERT_GE(screen.size(), 25u);
  // Every character of the graph (title, labels, tick values) in its own
  // cell, as written: no two text rows merged, nothing squeezed.
  const auto pane_row = [rows](int r) { return rows == 24 && r > 23 ? r - 1 : r; };
  int characters = 0;
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      const char32_t want = at(screen, r, c);
      if (want == U' ') continue;
      ++characters;
      EXPECT_NE(rows == 24 && r == 23, true) << "the row left out holds " << c;
      EXPECT_EQ(at(shown, pane_row(r), c), want) << "cell " << c << "," << r;
    }
  EXPECT_GT(characters, 40) << "title, labels and tick values";
  // The frame runs from pixel (64, 16) to (607, 167): cells (8, 2) to (75, 20).
  EXPECT_EQ(at(shown, 2, 8), U'\u259B') << "top-left corner";
  EXPECT_EQ(at(shown, 20, 75), U'\u259F') << "bottom-right corner";
  for (int c = 8; c <= 75; ++c) {
    EXPECT_NE(at(shown, 2, c), U' ') << "top edge at " << c;
    EXPECT_NE(at(shown, 20, c), U' ') << "bottom edge at " << c;
  }
  for (int r = 2; r <= 20; ++r) {
    EXPECT_NE(at(shown, r, 8), U' ') << "left edge at " << r;
    EXPECT_NE(at(shown, r, 75), U' ') << "right edge at " << r;
  }

  // Both pauses answered: the graph is left, the dialogue is back on the
  // terminal's own screen.
  keys("");
  ASSERT_TRUE(wait_until([&] { return fs::exists(shots / "screen-0002.txt"); }));
  keys("");
  ASSERT_TRUE(wait_until([&] { return alternate() == "0\n"; }));
  const std::string text = pane();
  EXPECT_NE(text.find("TITLE OF GRAPH"), std::string::npos) << text;
  EXPECT_NE(text.rfind("AMPLITUDE OF SINE WAVE ="), text.find("AMPLITUDE OF SINE WAVE =")) << text;
}

TEST_F(InTmux, GraphStandsWhereTheScreenPutsIt) { graph_stands_where_the_screen_puts_it(25); }

TEST_F(InTmux, TwentyFourRowsShowTheGraphUnsqueezed) { graph_stands_where_the_screen_puts_it(24); }

}  // namespace
