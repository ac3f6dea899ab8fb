// The window view: its geometry, and the picture it really shows, captured
// from a private virtual X server and compared with the screen scaled as
// the window scales it.
#include "platform/present/sdl/window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/e2e/view_pty.h"
#include "tests/e2e/view_x11.h"
#include "tests/support/png_decode.h"

#if WABRIN_TEST_XLIB
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif
#include <fcntl.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>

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

// Waits up to five seconds for `pid` to end; a program still running then
// is killed, and false returned.
bool ended_in_time(pid_t pid, int& status) {
  for (int i = 0; i < 200; ++i) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return false;
}

class WindowOnX : public testing::Test {
 protected:
  // One server for the whole suite: the window library stays connected to
  // the first display it opened, as a program's one window does.
  static void SetUpTestSuite() {
    if (!Window::built_in()) return;
    if (std::system("command -v Xvfb >/dev/null && command -v xwd >/dev/null") != 0) return;
    display_ = new view_test::VirtualDisplay();
    if (!display_->ready()) return;
    ::setenv("DISPLAY", display_->name().c_str(), 1);
    ::unsetenv("SDL_VIDEODRIVER");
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
    char dir[] = "/tmp/wabrin-window-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    scratch_ = dir;
  }
  void TearDown() override {
    if (!scratch_.empty()) std::system(("rm -rf '" + scratch_ + "'").c_str());
  }

  // Captures until the picture stands still at its place (the server may
  // lag behind the last present by a few milliseconds).
  view_test::Capture settle(Window& window, const Placement& placement) {
    view_test::Capture c;
    for (int attempt = 0; attempt < 40; ++attempt) {
      window.pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      c = view_test::capture_root(display_->name(), scratch_);
      const auto box = view_test::lit_box(c.lit, c.width, c.height);
      if (box.right - box.left == placement.width && box.bottom - box.top == placement.height)
        break;
    }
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
  std::string scratch_;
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

// Real X key events typed into the window: a whole cycle answered there,
// with standard input a terminal on which nothing is typed. Backspace takes
// back, the pause's command stands on the graph where it was typed, and
// Ctrl-Z then Enter ends the input.
TEST_F(WindowOnX, AWholeCycleTypedInTheWindow) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xdotool missing (scripts/setup.sh installs it)";
  namespace fs = std::filesystem;
  const fs::path shots = fs::path(scratch_) / "shots";
  view_test::PtyChild child(std::string(WABRIN_BIN_DIR) + "/wabrin",
                            {{"WABRIN_DISPLAY", "window"},
                             {"WABRIN_SNAPSHOTS", shots.string()},
                             {"COMSPEC", "/bin/true"},
                             {"DISPLAY", display_->name()}},
                            {"WABRIN_WINDOW", "WABRIN_TRACE", "WABRIN_TERMINAL", "TMUX",
                             "TERM_PROGRAM", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.wait_for("AMPLITUDE OF SINE WAVE = ")) << child.output();
  const std::string x = "DISPLAY='" + display_->name() + "' timeout 10 xdotool ";
  const std::string find = x + "search --sync --onlyvisible --name '^wabrin$'";
  std::string window_id;
  if (std::FILE* p = ::popen(find.c_str(), "r")) {
    char buffer[64] = {};
    if (std::fgets(buffer, sizeof buffer, p) != nullptr) window_id = buffer;
    ::pclose(p);
  }
  while (!window_id.empty() && (window_id.back() == '\n')) window_id.pop_back();
  ASSERT_FALSE(window_id.empty()) << "the window is on the display";
  ASSERT_EQ(std::system((x + "windowfocus --sync " + window_id).c_str()), 0);
  const auto type = [&](const std::string& text) {
    ASSERT_EQ(std::system((x + "type --delay 20 '" + text + "'").c_str()), 0);
  };
  const auto key = [&](const std::string& keys) {
    ASSERT_EQ(std::system((x + "key --delay 20 " + keys).c_str()), 0);
  };
  const auto wait_file = [&](const fs::path& file) {
    for (int i = 0; i < 200 && !fs::exists(file); ++i)
      (void)child.wait_for("\x01", 0, std::chrono::milliseconds(25));
    return fs::exists(file);
  };
  // Amplitude 2, typed with a slip taken back.
  type("2x");
  key("BackSpace Return");
  const std::pair<const char*, const char*> steps[] = {{"<Y/N>", "N"},
                                                       {"X LABEL IS", "Time"},
                                                       {"Y LABEL IS", "Amplitude"},
                                                       {"TITLE OF GRAPH", "Sine wave"}};
  for (const auto& [prompt, answer] : steps) {
    ASSERT_TRUE(child.wait_for(prompt)) << child.output();
    type(answer);
    key("Return");
  }
  ASSERT_TRUE(wait_file(shots / "screen-0001.txt")) << child.output();
  type("hello there");
  key("Return");
  ASSERT_TRUE(wait_file(shots / "screen-0002.txt")) << child.output();
  key("Return");
  const std::size_t first = child.output().find("AMPLITUDE OF SINE WAVE");
  ASSERT_TRUE(child.wait_for("AMPLITUDE OF SINE WAVE", first + 1)) << child.output();
  key("ctrl+z Return");
  const auto status = child.wait_exit(std::chrono::milliseconds(10000));
  ASSERT_TRUE(status) << child.output();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << child.output();
  EXPECT_NE(child.output().find("F6501"), std::string::npos) << "end of input: " << child.output();

  const auto row = [](const fs::path& file, int n) {
    std::ifstream in(file);
    std::string line;
    for (int i = 0; i <= n; ++i) std::getline(in, line);
    return line;
  };
  // Amplitude 2 gives tick values down to -2.0 (an amplitude read as "2x"
  // would have stopped the program); the title as typed.
  std::ifstream first_screen(shots / "screen-0001.txt");
  const std::string cells((std::istreambuf_iterator<char>(first_screen)), {});
  EXPECT_NE(cells.find("-2.0"), std::string::npos) << cells;
  EXPECT_NE(row(shots / "screen-0001.txt", 0).find("Sine wave"), std::string::npos);
  EXPECT_EQ(row(shots / "screen-0002.txt", 1).rfind("hello there", 0), 0u)
      << "the command stands where it was typed";
  // The answers were the window's: the terminal carried only the dialogue.
  EXPECT_NE(child.output().find("TITLE OF GRAPH"), std::string::npos);
}

// Started with no terminal at all (standard input /dev/null, as a desktop's
// launcher does), the window is the only keyboard: the dialogue is
// answered there, and Ctrl-C in it stops the program as SIGINT does.
TEST_F(WindowOnX, WithoutATerminalTheWindowIsTheKeyboardAndCtrlCStops) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xdotool missing (scripts/setup.sh installs it)";
  namespace fs = std::filesystem;
  const fs::path shots = fs::path(scratch_) / "shots";
  const fs::path out = fs::path(scratch_) / "out";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(null, 0), ::dup2(file, 1), ::dup2(file, 2);
    ::setenv("WABRIN_DISPLAY", "window", 1);
    ::setenv("WABRIN_SNAPSHOTS", shots.c_str(), 1);
    for (const char* name : {"WABRIN_WINDOW", "WABRIN_TRACE", "WABRIN_TERMINAL", "COMSPEC",
                             "SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "TMUX", "TERM_PROGRAM"})
      ::unsetenv(name);
    const std::string program = std::string(WABRIN_BIN_DIR) + "/wabrin";
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  const std::string x = "DISPLAY='" + display_->name() + "' timeout 10 xdotool ";
  ASSERT_EQ(
      std::system((x + "search --sync --onlyvisible --name '^wabrin$' windowfocus --sync").c_str()),
      0);
  // (xdotool types a newline as a key that is no Return: Return is sent.)
  for (const char* answer : {"1", "N", "Time", "Amplitude", "Sine wave"}) {
    ASSERT_EQ(std::system((x + "type --delay 20 '" + answer + "'").c_str()), 0);
    ASSERT_EQ(std::system((x + "key Return").c_str()), 0);
  }
  for (int i = 0; i < 200 && !fs::exists(shots / "screen-0001.txt"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_TRUE(fs::exists(shots / "screen-0001.txt")) << "the pause, answered in the window";
  ASSERT_EQ(std::system((x + "key ctrl+c").c_str()), 0);
  int status = -1;
  if (!ended_in_time(pid, status)) FAIL() << "Ctrl-C in the window did not stop the program";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  std::ifstream in(out);
  const std::string dialogue((std::istreambuf_iterator<char>(in)), {});
  // The console state of a terminal: each answer's line end comes with its read.
  EXPECT_NE(dialogue.find("TITLE OF GRAPH\r\n \r\n"), std::string::npos) << dialogue;
}

#if WABRIN_TEST_XLIB
// The real program with its window on the virtual display, its answers
// from a pipe that stays open, so it waits at the pause with the graph up.
TEST_F(WindowOnX, TheProgramShowsItsGraphAndEndsWhenTheWindowCloses) {
  namespace fs = std::filesystem;
  const fs::path shots = fs::path(scratch_) / "shots";
  int input[2], output[2], error[2];
  ASSERT_EQ(::pipe(input), 0);
  ASSERT_EQ(::pipe(output), 0);
  ASSERT_EQ(::pipe(error), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(input[0], 0), ::dup2(output[1], 1), ::dup2(error[1], 2);
    // A test run without standard streams may have been given 0..2 here.
    for (int fd : {input[0], input[1], output[0], output[1], error[0], error[1]})
      if (fd > 2) ::close(fd);
    ::setenv("WABRIN_DISPLAY", "window", 1);
    ::setenv("WABRIN_SNAPSHOTS", shots.c_str(), 1);
    ::unsetenv("WABRIN_WINDOW");
    ::unsetenv("COMSPEC");
    const std::string program = std::string(WABRIN_BIN_DIR) + "/wabrin";
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(input[0]), ::close(output[1]), ::close(error[1]);
  const std::string answers = "1\nN\nTIME\nAMPLITUDE\nSINE WAVE\n";
  ASSERT_EQ(::write(input[1], answers.data(), answers.size()),
            static_cast<ssize_t>(answers.size()));

  const fs::path first = shots / "screen-0001.png";
  for (int i = 0; i < 200 && !fs::exists(first); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_TRUE(fs::exists(first)) << "the program reached the pause";
  std::ifstream in(first, std::ios::binary);
  const auto pixels =
      test_support::decode_png(std::vector<u8>(std::istreambuf_iterator<char>(in), {}));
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
  for (int attempt = 0; attempt < 40; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    c = view_test::capture_root(display_->name(), scratch_);
    box = view_test::lit_box(c.lit, c.width, c.height);
    if (box.right - box.left == want_box.right - want_box.left &&
        box.bottom - box.top == want_box.bottom - want_box.top)
      break;
  }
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
  int status = -1;
  if (!ended_in_time(pid, status)) FAIL() << "the program did not end when its window closed";
  ::close(input[1]);
  auto drain = [](int fd) {
    std::string s;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
      s.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return s;
  };
  const std::string out = drain(output[0]);
  const std::string err = drain(error[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
  // The first line is the program's; a sanitizer build may add its notes.
  EXPECT_EQ(err.substr(0, err.find('\n') + 1), "wabrin: the window was closed\n") << err;
  EXPECT_NE(out.find("TITLE OF GRAPH"), std::string::npos);
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << "nothing but the dialogue on a pipe";
}
#endif

}  // namespace
}  // namespace platform::present
