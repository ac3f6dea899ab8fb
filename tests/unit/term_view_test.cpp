// The terminal view's bytes over a program's life: the alternate screen
// only while graphics mode is on, a picture at each read, the sixel image
// only where it fits.
#include "platform/present/term_view.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/present/kitty.h"
#include "platform/present/term_restore.h"
#include "tests/support/process.h"

namespace platform::present {
namespace {

class ViewOnPipe : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe(fds_), 0);
    ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  std::string written() {
    std::string out;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;)
      out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }
  TermViewOptions options(TermGraphics graphics, TermSize size) {
    return {.output_fd = fds_[1], .graphics = graphics, .fixed_size = true, .size = size};
  }
  int fds_[2] = {-1, -1};
};

TEST_F(ViewOnPipe, AlternateScreenOnlyWhileGraphicsModeIsOn) {
  TermView view(options(TermGraphics::blocks, {.columns = 80, .rows = 25}));
  auto frame = std::make_unique<Frame>();
  frame->mode = video::kModeText;
  view.present(*frame, SyncReason::before_read);
  EXPECT_EQ(written(), "") << "text mode is the terminal's own text";

  view.present(*frame, SyncReason::mode_change);
  frame->mode = video::kModeGraphics;
  view.present(*frame, SyncReason::mode_entered);
  EXPECT_EQ(written(), "\x1b[?1049h\x1b[2J\x1b[H");
  EXPECT_TRUE(term_restore::alternate_screen()) << "a signal now must leave it";

  frame->pixels[0] = 1;
  view.present(*frame, SyncReason::before_read);
  const std::string picture = written();
  EXPECT_NE(picture.find("\x1b[1;1H\x1b[2K\u2598"), std::string::npos) << "the dot, top-left";
  view.refresh_if_resized(*frame);
  EXPECT_EQ(written(), "") << "same size, nothing to redraw";

  view.present(*frame, SyncReason::mode_change);
  EXPECT_EQ(written(), "\x1b[?1049l\x1b[?25h");
  EXPECT_FALSE(term_restore::alternate_screen());
  frame->mode = video::kModeText;
  view.present(*frame, SyncReason::mode_entered);
  view.present(*frame, SyncReason::exit);
  EXPECT_EQ(written(), "");
}

TEST_F(ViewOnPipe, EndingInGraphicsModeLeavesTheAlternateScreen) {
  auto frame = std::make_unique<Frame>();
  frame->mode = video::kModeGraphics;
  {
    TermView view(options(TermGraphics::ascii, {}));
    view.present(*frame, SyncReason::mode_entered);
    view.present(*frame, SyncReason::before_read);
    written();
    view.present(*frame, SyncReason::exit);
    EXPECT_EQ(written(), "\x1b[?1049l\x1b[?25h");
  }
  {
    TermView view(options(TermGraphics::ascii, {}));
    view.present(*frame, SyncReason::mode_entered);
    written();
  }
  EXPECT_EQ(written(), "\x1b[?1049l\x1b[?25h") << "destroyed while showing the picture";
}

// What the program wrote before the picture reaches the terminal before it.
TEST_F(ViewOnPipe, TheHostsPendingBytesGoFirst) {
  TermViewOptions o = options(TermGraphics::ascii, {.columns = 80, .rows = 25});
  std::string pending = "prompt";
  o.before_write = [&] {
    (void)!::write(fds_[1], pending.data(), pending.size());
    pending.clear();
  };
  TermView view(o);
  auto frame = std::make_unique<Frame>();
  frame->mode = video::kModeGraphics;
  view.present(*frame, SyncReason::mode_entered);
  EXPECT_EQ(written(), "prompt\x1b[?1049h\x1b[2J\x1b[H");
}

TEST(TermViewRedraw, SixelOnlyWhereItFits) {
  auto frame = std::make_unique<Frame>();
  frame->mode = video::kModeGraphics;
  frame->cursor_row = 0;
  frame->cursor_column = 1;
  struct Row {
    const char* what;
    TermSize size;
    bool sixel;
  };
  const Row rows[] = {
      {.what = "roomy xterm",
       .size = {.columns = 100, .rows = 40, .width_px = 1000, .height_px = 800},
       .sixel = true},
      {.what = "600 px wide",
       .size = {.columns = 100, .rows = 40, .width_px = 600, .height_px = 800},
       .sixel = false},
      {.what = "no pixel size known", .size = {.columns = 80, .rows = 25}, .sixel = true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string out = TermView::redraw(*frame, TermGraphics::sixel, r.size);
    EXPECT_EQ(out.find("\x1bP0;0;0q") != std::string::npos, r.sixel);
    // A kitty picture has the same size and the same rule; where it does
    // not fit, the picture before is deleted and characters drawn.
    const std::string kitty = TermView::redraw(*frame, TermGraphics::kitty, r.size);
    EXPECT_EQ(kitty.find("\x1b_Ga=T") != std::string::npos, r.sixel);
    EXPECT_NE(kitty.find(kKittyDelete), std::string::npos);
    EXPECT_EQ(kitty.find("\x1b[2K") != std::string::npos, !r.sixel) << "character rows";
  }
  // The cursor after the image sits over the middle of the emulated
  // cursor's cell: 10 x 20 px cells, text cell (1, 0) centred at image
  // pixel (12, 8).
  EXPECT_TRUE(
      TermView::redraw(*frame, TermGraphics::sixel, rows[0].size).ends_with("\x1b[1;2H\x1b[?25h"));
  frame->cursor_row = 24;
  frame->cursor_column = 79;  // centred at pixel (636, 392) in the doubled image
  EXPECT_TRUE(TermView::redraw(*frame, TermGraphics::sixel, rows[0].size)
                  .ends_with("\x1b[20;64H\x1b[?25h"));
}

// After the pause's prompt the cursor is at the start of text row 1, where
// the answer is typed: the sixel picture leaves the terminal's cursor on
// the same line as the block picture does, for any cell size.
TEST(TermViewRedraw, SixelAndBlocksLeaveTheCursorOnTheSameLine) {
  auto frame = std::make_unique<Frame>();
  frame->mode = video::kModeGraphics;
  frame->cursor_row = 1;
  frame->cursor_column = 0;
  const std::string blocks = TermView::redraw(*frame, TermGraphics::blocks, {80, 25});
  ASSERT_TRUE(blocks.ends_with("\x1b[2;1H\x1b[?25h"));
  for (const auto& [cell_w, cell_h] : {std::pair{8, 16}, std::pair{9, 18}, std::pair{10, 20},
                                       std::pair{6, 13}, std::pair{9, 17}, std::pair{12, 24}}) {
    SCOPED_TRACE(testing::Message() << cell_w << " x " << cell_h);
    const TermSize size{
        .columns = 100, .rows = 40, .width_px = 100 * cell_w, .height_px = 40 * cell_h};
    EXPECT_TRUE(
        TermView::redraw(*frame, TermGraphics::sixel, size).ends_with("\x1b[2;1H\x1b[?25h"));
  }
}

// The restore also runs from signal handlers, with its own small writer: on
// a full non-blocking terminal it waits for room instead of dropping the
// bytes that give the user the main screen back.
TEST(TermRestore, AFullNonBlockingTerminalStillGetsTheMainScreenBack) {
  const test_support::Result child = test_support::run_in_child([] {
    int fds[2];
    if (::pipe(fds) != 0) return 10;
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    const std::string filler(4096, 'x');
    while (::write(fds[1], filler.data(), filler.size()) > 0) {
    }
    if (errno != EAGAIN) return 11;
    term_restore::arm(-1, fds[1]);
    term_restore::set_alternate_screen(true);
    // A slow terminal: it takes the old bytes only after the restore began.
    std::string drained;
    std::thread reader([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      char buffer[65536];
      for (int idle = 0; idle < 200; ++idle) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
          drained.append(buffer, static_cast<std::size_t>(n));
          idle = 0;
        } else {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (drained.ends_with("\x1b[?1049l\x1b[?25h")) break;
      }
    });
    term_restore::restore();
    reader.join();
    term_restore::disarm();
    return drained.ends_with("\x1b[?1049l\x1b[?25h") ? 0 : 12;
  });
  EXPECT_EQ(child.status(), 0) << child.err;
}

}  // namespace
}  // namespace platform::present
