// The window view: its geometry, and the picture it really shows, captured
// from a private virtual X server and compared with the screen scaled as
// the window scales it.
#include "platform/present/sdl/window.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "tests/e2e/view_x11.h"
#include "tests/support/files.h"
#include "tests/support/png_decode.h"
#include "tests/support/process.h"

#if WABRIN_TEST_XLIB
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace platform::present {
namespace {

TEST(WindowLayout, WholeNumberScalesWhereTheyFitAndTheShapeAlways) {
  struct Row {
    WindowShape shape;
    int width, height;
    Placement want;
  };
  const Row rows[] = {
      {.shape = WindowShape::doubled, .width = 640, .height = 400, .want = {0, 0, 640, 400}},
      {.shape = WindowShape::doubled, .width = 1280, .height = 800, .want = {0, 0, 1280, 800}},
      // Wider than 16:10: letterboxed at the sides, scale (1, 2) kept.
      {.shape = WindowShape::doubled, .width = 1000, .height = 500, .want = {180, 50, 640, 400}},
      {.shape = WindowShape::doubled, .width = 1920, .height = 1080, .want = {320, 140, 1280, 800}},
      // Too small for (1, 2): the largest 16:10 area, nearest pixel.
      {.shape = WindowShape::doubled, .width = 320, .height = 400, .want = {0, 100, 320, 200}},
      // (2, 5): 1280 x 1000.
      {.shape = WindowShape::four_three, .width = 1280, .height = 1000, .want = {0, 0, 1280, 1000}},
      {.shape = WindowShape::four_three,
       .width = 2560,
       .height = 2100,
       .want = {0, 50, 2560, 2000}},
      // No room for (2, 5): exact 4:3.
      {.shape = WindowShape::four_three, .width = 800, .height = 700, .want = {0, 50, 800, 600}},
      {.shape = WindowShape::four_three, .width = 0, .height = -5, .want = {0, 0, 1, 1}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.width << "x" << r.height);
    const Placement p = place_picture(r.shape, r.width, r.height);
    EXPECT_EQ(p.left, r.want.left);
    EXPECT_EQ(p.top, r.want.top);
    EXPECT_EQ(p.width, r.want.width);
    EXPECT_EQ(p.height, r.want.height);
  }
}

TEST(WindowLayout, EachDotBecomesOneWholeBlock) {
  auto frame = std::make_unique<Frame>();
  frame->mode = video::kModeGraphics;
  frame->pixels[7 * kWidthPx + 5] = 1;
  for (const auto& [placement, bx, by] : {std::tuple{Placement{0, 0, 640, 400}, 1, 2},
                                          std::tuple{Placement{0, 0, 1280, 1000}, 2, 5}}) {
    SCOPED_TRACE(placement.width);
    const std::vector<u8> out = scale_picture(*frame, placement);
    int lit = 0;
    for (int y = 0; y < placement.height; ++y)
      for (int x = 0; x < placement.width; ++x)
        if (out[static_cast<std::size_t>(y * placement.width + x)]) {
          ++lit;
          EXPECT_TRUE(x / bx == 5 && y / by == 7) << x << "," << y;
        }
    EXPECT_EQ(lit, bx * by);
  }
}

std::unique_ptr<Frame> test_picture(u8 mode) {
  auto f = std::make_unique<Frame>();
  f->mode = mode;
  auto set = [&](int x, int y) { f->pixels[static_cast<std::size_t>(y * kWidthPx + x)] = 1; };
  // The corners pin the picture's place in the capture.
  set(0, 0), set(639, 0), set(0, 199), set(639, 199);
  for (int x = 64; x <= 607; ++x) set(x, 16), set(x, 167);
  for (int y = 16; y <= 167; ++y) set(64, y), set(607, y);
  for (int x = 0; x < kWidthPx; x += 2) set(x, 100 + (x % 7));
  return f;
}

class WindowOnX : public testing::Test {
 protected:
  // One server for the whole suite: the window library stays connected to
  // the first display it opened, as a program's one window does.
  static void SetUpTestSuite() {
    if (!Window::built_in()) return;
    if (test_support::find_program("Xvfb").empty() || test_support::find_program("xwd").empty())
      return;
    display_ = new view_test::VirtualDisplay();
    if (!display_->ready()) return;
    // The window opens in this process: the test main cleared the
    // inherited desktop, this one is the test's own.
    ::setenv("DISPLAY", display_->name().c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
  }

  void SetUp() override {
    if (!Window::built_in()) GTEST_SKIP() << "this build has no window";
    if (display_ == nullptr)
      GTEST_SKIP() << "Xvfb or xwd missing (scripts/setup.sh installs xvfb and x11-apps)";
    ASSERT_TRUE(display_->ready()) << "Xvfb did not start";
    scratch_.emplace("view-window");
  }

  // Captures until the picture stands still at its place (the server may
  // lag behind the last present by a few milliseconds).
  view_test::Capture settle(Window& window, const Placement& placement) {
    view_test::Capture c;
    (void)test_support::eventually(
        [&] {
          window.pump();
          c = view_test::capture_root(display_->name());
          const auto box = view_test::lit_box(c.lit, c.width, c.height);
          return box.right - box.left == placement.width &&
                 box.bottom - box.top == placement.height;
        },
        std::chrono::milliseconds(5000), std::chrono::milliseconds(50));
    return c;
  }

  void expect_shows(const view_test::Capture& c, const Frame& frame, const Placement& placement) {
    ASSERT_GT(c.width, 0) << "no capture";
    const auto box = view_test::lit_box(c.lit, c.width, c.height);
    ASSERT_EQ(box.right - box.left, placement.width);
    ASSERT_EQ(box.bottom - box.top, placement.height);
    EXPECT_FALSE(c.mixed) << "grey pixels: the scaling is not nearest-pixel";
    const std::vector<u8> want = scale_picture(frame, placement);
    int wrong = 0;
    for (int y = 0; y < placement.height; ++y)
      for (int x = 0; x < placement.width; ++x) {
        const auto got = c.lit[static_cast<std::size_t>((box.top + y) * c.width + box.left + x)];
        if (got != want[static_cast<std::size_t>(y * placement.width + x)] && wrong++ < 5)
          ADD_FAILURE() << "pixel " << x << "," << y;
      }
    EXPECT_EQ(wrong, 0);
  }

  static inline view_test::VirtualDisplay* display_ = nullptr;
  std::optional<test_support::ScratchDir> scratch_;
};

TEST_F(WindowOnX, ShowsTheScreenScaledAsPlaced) {
  struct Row {
    WindowShape shape;
    Placement placement;  // the window opens at twice the minimum on a 1280 x 1024 desktop
  };
  const Row rows[] = {
      {.shape = WindowShape::doubled, .placement = {0, 0, 1280, 800}},
      // 1280 x 1000 does not fit with room for a title bar: 800 x 600, exact 4:3.
      {.shape = WindowShape::four_three, .placement = {0, 0, 800, 600}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.shape));
    std::string error;
    auto window = Window::open({.title = "wabrin", .shape = r.shape}, error);
    ASSERT_TRUE(window) << error;
    const auto frame = test_picture(video::kModeGraphics);
    window->present(*frame, SyncReason::before_read);
    const auto capture = settle(*window, r.placement);
    if (r.shape == WindowShape::doubled) {
      expect_shows(capture, *frame, r.placement);
    } else {
      // SDL's own nearest stepping may put a row boundary one pixel away
      // from ours at a fractional scale: compare the size and the corners.
      const auto box = view_test::lit_box(capture.lit, capture.width, capture.height);
      EXPECT_EQ(box.right - box.left, r.placement.width);
      EXPECT_EQ(box.bottom - box.top, r.placement.height);
      EXPECT_FALSE(capture.mixed);
    }
  }
}

TEST_F(WindowOnX, TextModeShowsTheCursorWhileWaiting) {
  std::string error;
  auto window = Window::open({}, error);
  ASSERT_TRUE(window) << error;
  auto frame = test_picture(video::kModeText);
  frame->cursor_row = 3;
  frame->cursor_column = 10;
  window->present(*frame, SyncReason::before_read);
  const Placement placement{0, 0, 1280, 800};
  const auto capture = settle(*window, placement);
  auto shown = std::make_unique<Frame>(*frame);
  for (int x = 80; x < 88; ++x) shown->pixels[static_cast<std::size_t>(31 * kWidthPx + x)] = 1;
  expect_shows(capture, *shown, placement);
}

TEST_F(WindowOnX, WaitingEndsWhenInputArrivesOrEnds) {
  std::string error;
  auto window = Window::open({}, error);
  ASSERT_TRUE(window) << error;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    (void)!::write(fds[1], "1\n", 2);
  });
  EXPECT_EQ(window->wait_readable(fds[0]), Window::Wait::readable);
  writer.join();
  char buffer[4];
  EXPECT_EQ(::read(fds[0], buffer, sizeof buffer), 2);
  ::close(fds[1]);  // end of input is readable too: the read then sees it
  EXPECT_EQ(window->wait_readable(fds[0]), Window::Wait::readable);
  ::close(fds[0]);
  EXPECT_FALSE(window->closed());
}

// xdotool on the virtual display: real X key events for the window.
class TypingOnX : public WindowOnX {
 protected:
  void SetUp() override {
    WindowOnX::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (test_support::find_program("xdotool").empty())
      GTEST_SKIP() << "xdotool missing (scripts/setup.sh installs it)";
  }
  bool xdotool(std::vector<std::string> args) {
    return test_support::run("xdotool", "",
                             {.args = std::move(args), .env = {{"DISPLAY", display_->name()}}})
               .status() == 0;
  }
  // Gives the program's window the keyboard (there is no window manager).
  bool focus() {
    return xdotool(
        {"search", "--sync", "--onlyvisible", "--name", "^wabrin$", "windowfocus", "--sync"});
  }
  // Types an answer and Enter (xdotool types a newline as a key that is no
  // Return, so Return is sent as a key).
  bool answer(const std::string& text) {
    return (text.empty() || xdotool({"type", "--delay", "20", text})) && xdotool({"key", "Return"});
  }
};

// Real X key events typed into the window: a whole cycle answered there,
// with standard input a terminal on which nothing is typed. Backspace takes
// back, the pause's command stands on the graph where it was typed, and
// Ctrl-Z then Enter ends the input.
TEST_F(TypingOnX, AWholeCycleTypedInTheWindow) {
  namespace fs = std::filesystem;
  const fs::path shots = *scratch_ / "shots";
  test_support::Process child(test_support::built_program("wabrin"),
                              test_support::Channel::terminal,
                              {.env = {{"WABRIN_DISPLAY", "window"},
                                       {"WABRIN_SNAPSHOTS", shots.string()},
                                       {"COMSPEC", "/bin/true"},
                                       {"DISPLAY", display_->name()}},
                               .error_on_terminal = true});
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.wait_for("AMPLITUDE OF SINE WAVE = ")) << child.out();
  ASSERT_TRUE(focus());
  // Amplitude 2, typed with a slip taken back.
  ASSERT_TRUE(xdotool({"type", "--delay", "20", "2x"}));
  ASSERT_TRUE(xdotool({"key", "--delay", "20", "BackSpace", "Return"}));
  const std::pair<const char*, const char*> steps[] = {{"<Y/N>", "N"},
                                                       {"X LABEL IS", "Time"},
                                                       {"Y LABEL IS", "Amplitude"},
                                                       {"TITLE OF GRAPH", "Sine wave"}};
  for (const auto& [prompt, text] : steps) {
    ASSERT_TRUE(child.wait_for(prompt)) << child.out();
    ASSERT_TRUE(answer(text));
  }
  ASSERT_TRUE(child.wait_until([&] { return fs::exists(shots / "screen-0001.txt"); }))
      << child.out();
  ASSERT_TRUE(answer("hello there"));
  ASSERT_TRUE(child.wait_until([&] { return fs::exists(shots / "screen-0002.txt"); }))
      << child.out();
  ASSERT_TRUE(answer(""));
  const std::size_t first = child.out().find("AMPLITUDE OF SINE WAVE");
  ASSERT_TRUE(child.wait_for("AMPLITUDE OF SINE WAVE", first + 1)) << child.out();
  ASSERT_TRUE(xdotool({"key", "--delay", "20", "ctrl+z", "Return"}));
  const test_support::Result& r = child.wait_exit();
  EXPECT_EQ(r.status(), 1) << r.out;
  EXPECT_NE(r.out.find("F6501"), std::string::npos) << "end of input: " << r.out;

  // Amplitude 2 gives tick values down to -2.0 (an amplitude read as "2x"
  // would have stopped the program); the title as typed.
  const std::string cells = test_support::read_file(shots / "screen-0001.txt");
  EXPECT_NE(cells.find("-2.0"), std::string::npos) << cells;
  EXPECT_NE(cells.substr(0, 80).find("Sine wave"), std::string::npos) << cells;
  const std::string second = test_support::read_file(shots / "screen-0002.txt");
  EXPECT_EQ(second.substr(81, 11), "hello there") << "the command stands where it was typed";
}

// Started with no terminal at all (standard input /dev/null, as a desktop's
// launcher does), the window is the only keyboard: the dialogue is
// answered there, and Ctrl-C in it stops the program as SIGINT does.
TEST_F(TypingOnX, WithoutATerminalTheWindowIsTheKeyboardAndCtrlCStops) {
  namespace fs = std::filesystem;
  const fs::path shots = *scratch_ / "shots";
  test_support::Process child(test_support::built_program("wabrin"), test_support::Channel::pipes,
                              {.env = {{"WABRIN_DISPLAY", "window"},
                                       {"WABRIN_SNAPSHOTS", shots.string()},
                                       {"DISPLAY", display_->name()}},
                               .input = test_support::Redirect::existing("/dev/null")});
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(focus());
  for (const char* text : {"1", "N", "Time", "Amplitude", "Sine wave"}) ASSERT_TRUE(answer(text));
  EXPECT_TRUE(child.wait_until([&] { return fs::exists(shots / "screen-0001.txt"); }))
      << "the pause, answered in the window: " << child.out();
  ASSERT_TRUE(xdotool({"key", "ctrl+c"}));
  const test_support::Result& r = child.wait_exit();
  EXPECT_EQ(r.signal, SIGINT) << r.err;
  // The console state of a terminal: each answer's line end comes with its read.
  EXPECT_NE(r.out.find("TITLE OF GRAPH\r\n \r\n"), std::string::npos) << r.out;
}

#if WABRIN_TEST_XLIB
// The real program with its window on the virtual display, its answers
// from a pipe that stays open, so it waits at the pause with the graph up.
TEST_F(WindowOnX, TheProgramShowsItsGraphAndEndsWhenTheWindowCloses) {
  namespace fs = std::filesystem;
  const fs::path shots = *scratch_ / "shots";
  test_support::Process program(test_support::built_program("wabrin"), test_support::Channel::pipes,
                                {.env = {{"WABRIN_DISPLAY", "window"},
                                         {"WABRIN_SNAPSHOTS", shots.string()},
                                         {"DISPLAY", display_->name()}}});
  ASSERT_TRUE(program.started());
  program.send("1\nN\nTIME\nAMPLITUDE\nSINE WAVE\n");

  const fs::path first = shots / "screen-0001.png";
  ASSERT_TRUE(program.wait_until([&] { return fs::exists(first); }))
      << "the program reached the pause: " << program.err();
  const std::string png = test_support::read_file(first);
  const auto pixels = test_support::decode_png(std::vector<u8>(png.begin(), png.end()));
  ASSERT_TRUE(pixels);
  auto frame = std::make_unique<Frame>();
  frame->mode = video::kModeGraphics;
  std::copy(pixels->begin(), pixels->end(), frame->pixels.begin());

  // A 1280 x 1024 desktop: the window opens at 1280 x 800, scale (2, 4).
  const Placement placement{0, 0, 1280, 800};
  const std::vector<u8> want = scale_picture(*frame, placement);
  const auto want_box = view_test::lit_box(want, placement.width, placement.height);
  view_test::Capture c;
  view_test::Box box;
  (void)program.wait_until(
      [&] {
        c = view_test::capture_root(display_->name());
        box = view_test::lit_box(c.lit, c.width, c.height);
        return box.right - box.left == want_box.right - want_box.left &&
               box.bottom - box.top == want_box.bottom - want_box.top;
      },
      std::chrono::milliseconds(5000));
  ASSERT_EQ(box.right - box.left, want_box.right - want_box.left);
  ASSERT_EQ(box.bottom - box.top, want_box.bottom - want_box.top);
  const int left = box.left - want_box.left;
  const int top = box.top - want_box.top;
  ASSERT_TRUE(left >= 0 && top >= 0 && left + placement.width <= c.width &&
              top + placement.height <= c.height);
  int wrong = 0;
  for (int y = 0; y < placement.height; ++y)
    for (int x = 0; x < placement.width; ++x)
      if (c.lit[static_cast<std::size_t>((top + y) * c.width + left + x)] !=
              want[static_cast<std::size_t>(y * placement.width + x)] &&
          wrong++ < 5)
        ADD_FAILURE() << "pixel " << x << "," << y;
  EXPECT_EQ(wrong, 0);

  // Still waiting at the pause; the user closes the window.
  ASSERT_TRUE(view_test::ask_to_close(display_->name(), "wabrin"));
  const test_support::Result& r = program.wait_exit();
  const std::string& out = r.out;
  const std::string& err = r.err;
  EXPECT_EQ(r.status(), 0) << "ended when its window closed: " << err;
  // The first line is the program's; a sanitizer build may add its notes.
  EXPECT_EQ(err.substr(0, err.find('\n') + 1), "wabrin: the window was closed\n") << err;
  EXPECT_NE(out.find("TITLE OF GRAPH"), std::string::npos);
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << "nothing but the dialogue on a pipe";
}
#endif

}  // namespace
}  // namespace platform::present
