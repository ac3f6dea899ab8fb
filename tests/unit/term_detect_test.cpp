// Deciding what the terminal can show: the setting, the environment, the
// replies to the start-up query and the fit of the sixel image.
#include "platform/present/term_detect.h"

#include <gtest/gtest.h>

namespace platform::present {
namespace {

TEST(TermDetect, TerminalSetting) {
  struct Row {
    std::string_view value;
    std::optional<TermGraphics> want;
  };
  const Row rows[] = {
      {.value = "sixel", .want = TermGraphics::sixel},
      {.value = "kitty", .want = TermGraphics::kitty},
      {.value = "unicode", .want = kDefaultCharacters},
      {.value = "blocks", .want = TermGraphics::blocks},
      {.value = "braille", .want = TermGraphics::braille},
      {.value = "ascii", .want = TermGraphics::ascii},
      {.value = "", .want = std::nullopt},
      {.value = "SIXEL", .want = std::nullopt},
      {.value = "sixel ", .want = std::nullopt},
      {.value = std::string_view("sixel\0x", 7), .want = std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.value);
    EXPECT_EQ(parse_terminal_setting(r.value), r.want);
  }
}

TEST(TermDetect, EnvironmentHints) {
  struct Row {
    TermVariables env;
    Hint want;
  };
  const Row rows[] = {
      {.env = {.term = "xterm-256color"}, .want = Hint::ask},
      {.env = {.term = "xterm-256color", .tmux = true}, .want = Hint::characters},
      {.env = {.term = "foot", .tmux = true}, .want = Hint::characters},  // tmux wins
      {.env = {.term = "screen-256color"}, .want = Hint::characters},
      {.env = {.term = "xterm-kitty"}, .want = Hint::kitty},
      {.env = {.term = "xterm-ghostty"}, .want = Hint::kitty},
      {.env = {.term = "xterm-256color", .term_program = "ghostty"}, .want = Hint::kitty},
      {.env = {.term = "xterm-kitty", .tmux = true}, .want = Hint::characters},
      {.env = {.term = "foot"}, .want = Hint::sixel},
      {.env = {.term = "mlterm"}, .want = Hint::sixel},
      {.env = {.term = "xterm-256color", .term_program = "WezTerm"}, .want = Hint::sixel},
      {.env = {.term = "linux"}, .want = Hint::ascii},
      {.env = {.term = "dumb"}, .want = Hint::ascii},
      {.env = {}, .want = Hint::ask},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.env.term + " / " + r.env.term_program);
    EXPECT_EQ(hint_from_environment(r.env), r.want);
  }
}

TEST(TermDetect, RepliesArePickedOutOfTypedBytes) {
  struct Row {
    std::vector<std::string> chunks;
    bool device_attributes = false;
    bool sixel = false;
    bool kitty = false;
    int width_px = 0;
    int height_px = 0;
    std::string typed = "";
  };
  const Row rows[] = {
      // xterm -ti vt340, with the user's early answer around the replies.
      {.chunks = {"1\n\x1b[?2;0;640;480S\x1b[?63;1;2;4;6;9;15;16;22;28c2\n"},
       .device_attributes = true,
       .sixel = true,
       .width_px = 640,
       .height_px = 480,
       .typed = "1\n2\n"},
      // A plain VT100 answer: class 1, feature 2; no sixel.
      {.chunks = {"\x1b[?1;2c"}, .device_attributes = true, .sixel = false, .typed = ""},
      // A reply split anywhere across reads.
      {.chunks = {"a\x1b", "[", "?62;", "4c", "b"},
       .device_attributes = true,
       .sixel = true,
       .typed = "ab"},
      // An arrow key typed meanwhile is the user's, not a reply.
      {.chunks = {"\x1b[A\x1b[?64;4c"},
       .device_attributes = true,
       .sixel = true,
       .typed = "\x1b[A"},
      // Geometry that failed (status 3) or is empty tells nothing.
      {.chunks = {"\x1b[?2;3;0;0S\x1b[?2;0;0;0S"}, .device_attributes = false, .typed = ""},
      // A reply cut off by the timeout is dropped, not handed on as typing.
      {.chunks = {"x\x1b[?63;1;2"}, .device_attributes = false, .typed = "x"},
      // Something reply-like but endless is typing (and not a hang).
      {.chunks = {"\x1b[?" + std::string(200, '9') + "c"},
       .device_attributes = false,
       .typed = "\x1b[?" + std::string(200, '9') + "c"},
      // kitty: the graphics reply before the device attributes, split
      // anywhere, typing around it.
      {.chunks = {"1\x1b_Gi=31;OK\x1b\\\x1b[?62;c\n"},
       .device_attributes = true,
       .kitty = true,
       .typed = "1\n"},
      {.chunks = {"\x1b", "_G", "i=31", ";O", "K\x1b", "\\", "\x1b[?62;c"},
       .device_attributes = true,
       .kitty = true},
      // A refusal, or an answer about another image, is no kitty support.
      {.chunks = {"\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;c"}, .device_attributes = true},
      {.chunks = {"\x1b_Gi=7;OK\x1b\\\x1b[?62;c"}, .device_attributes = true},
      // An escape the user typed that only starts like one stays typing;
      // an endless one too.
      {.chunks = {"\x1b_x\x1b[?62;c"}, .device_attributes = true, .typed = "\x1b_x"},
      {.chunks = {"\x1b_G" + std::string(300, 'a')}, .typed = "\x1b_G" + std::string(300, 'a')},
      // A parameter too big for an int is ignored.
      {.chunks = {"\x1b[?99999999999999999999;4c"}, .device_attributes = true, .sixel = true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::PrintToString(r.chunks));
    Replies replies;
    for (const std::string& chunk : r.chunks) scan_replies(replies, chunk);
    finish_replies(replies);
    EXPECT_EQ(replies.device_attributes, r.device_attributes);
    EXPECT_EQ(replies.sixel, r.sixel);
    EXPECT_EQ(replies.kitty, r.kitty);
    EXPECT_EQ(replies.graphics_width_px, r.width_px);
    EXPECT_EQ(replies.graphics_height_px, r.height_px);
    EXPECT_EQ(replies.typed, r.typed);
  }
}

TEST(TermDetect, SixelFitsOnlyWithARowToSpare) {
  struct Row {
    TermSize size;
    bool want;
  };
  const Row rows[] = {
      {.size = {}, .want = true},  // nothing known: trusted
      {.size = {.columns = 100, .rows = 30, .width_px = 600, .height_px = 510}, .want = false},
      {.size = {.columns = 100, .rows = 30, .width_px = 800, .height_px = 510}, .want = true},
      // 400 + one 17 px row = 417.
      {.size = {.columns = 80, .rows = 25, .width_px = 640, .height_px = 425}, .want = true},
      {.size = {.columns = 80, .rows = 25, .width_px = 640, .height_px = 416}, .want = false},
      {.size = {.columns = 80, .rows = 25, .width_px = 639, .height_px = 1000}, .want = false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.size.width_px << "x" << r.size.height_px);
    EXPECT_EQ(sixel_fits(r.size), r.want);
  }
}

}  // namespace
}  // namespace platform::present
