// Choosing the view and how the terminal view draws.
#include <gtest/gtest.h>

#include "platform/display.h"
#include "platform/display/window_typing.h"
#include "tests/support/scripted_host.h"

namespace platform::display_detail {
namespace {

using present::Hint;
using present::TermGraphics;

// The result has two levels: no value at all means the word was not understood, while a value with
// named false leaves the choice to the program, which is what both a missing setting and "auto"
// give.
TEST(TermDisplay, ViewSetting) {
  EXPECT_FALSE(parse_view_setting(std::nullopt)->named);
  EXPECT_FALSE(parse_view_setting("auto")->named);
  EXPECT_EQ(parse_view_setting("window")->view, View::window);
  EXPECT_EQ(parse_view_setting("terminal")->view, View::terminal);
  EXPECT_EQ(parse_view_setting("none")->view, View::none);
  // The match is exact: a capital, a shortened word, a leading space or a trailing newline each
  // make the setting invalid rather than falling back to auto.
  for (const char* bad : {"Window", "term", "sdl", " none", "none\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_view_setting(bad));
  }
}

// Under auto the list runs window, terminal, none, with a view dropped when a fact it needs is
// missing. A named view is the whole list, so a failure there has nothing to fall back on.
TEST(TermDisplay, ViewsTriedInOrder) {
  struct Row {
    const char* what;
    ViewSetting setting;
    Facts facts;
    std::vector<View> want;
  };
  // The full set of facts. It gives auto its longest list, and with a named none it shows that the
  // setting wins over what is available.
  const Facts desktop_and_terminal{.window_built_in = true,
                                   .desktop = true,
                                   .input_terminal = true,
                                   .output_terminal = true,
                                   .term_known = true};
  // Window needs both window_built_in and desktop; terminal needs both ends to be terminals and
  // TERM known. A fact left out of a row counts as false, so in "output is a pipe" the window is
  // out for want of a desktop and the terminal for want of an output terminal, which leaves none.
  const Row rows[] = {
      {.what = "auto, everything there",
       .setting = {},
       .facts = desktop_and_terminal,
       .want = {View::window, View::terminal, View::none}},
      {.what = "auto, window not built in",
       .setting = {},
       .facts =
           {.desktop = true, .input_terminal = true, .output_terminal = true, .term_known = true},
       .want = {View::terminal, View::none}},
      {.what = "auto, no desktop",
       .setting = {},
       .facts = {.window_built_in = true,
                 .input_terminal = true,
                 .output_terminal = true,
                 .term_known = true},
       .want = {View::terminal, View::none}},
      {.what = "auto, output is a pipe",
       .setting = {},
       .facts = {.window_built_in = true, .input_terminal = true, .term_known = true},
       .want = {View::none}},
      {.what = "auto, input is a pipe",
       .setting = {},
       .facts = {.output_terminal = true, .term_known = true},
       .want = {View::none}},
      {.what = "auto, a terminal without TERM",
       .setting = {},
       .facts = {.input_terminal = true, .output_terminal = true},
       .want = {View::none}},
      {.what = "named terminal without one: tried, and fails there",
       .setting = {.named = true, .view = View::terminal},
       .facts = {},
       .want = {View::terminal}},
      {.what = "named none",
       .setting = {.named = true, .view = View::none},
       .facts = desktop_and_terminal,
       .want = {View::none}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Comparing whole vectors checks the order as well as the members, and an extra fallback after
    // a named view would fail too.
    EXPECT_EQ(views_to_try(r.setting, r.facts), r.want);
  }
}

// The choice is made in two steps: plan_terminal decides from the setting, the hint and can_ask
// whether to send the query, then settle_terminal combines that plan with whatever came back. A
// setting beats the rest, an answer beats the hint, and the hint stands when the terminal stays
// silent.
TEST(TermDisplay, TerminalPlanAndItsSettlement) {
  // device_attributes tells an answer from silence. With Hint::sixel, plain_reply (answered, no
  // sixel) settles on blocks, while silence (nothing answered) keeps sixel.
  present::Replies sixel_reply{.device_attributes = true, .sixel = true};
  present::Replies plain_reply{.device_attributes = true, .sixel = false};
  present::Replies silence{};
  present::Replies kitty_reply{.device_attributes = true, .kitty = true};
  present::Replies both_reply{.device_attributes = true, .sixel = true, .kitty = true};
  // Rows that expect no question may still carry a reply, to show that it is ignored: the tmux row
  // is handed sixel_reply and must settle on blocks all the same.
  struct Row {
    const char* what;
    std::optional<TermGraphics> setting;
    Hint hint;
    // False where the input is not a terminal, so no reply could be read. The hint still counts
    // then: Hint::kitty gives kitty, Hint::ask gives blocks.
    bool can_ask;
    bool want_ask;
    present::Replies replies;
    TermGraphics want;
  };
  const Row rows[] = {
      {.what = "setting wins, no question",
       .setting = TermGraphics::braille,
       .hint = Hint::sixel,
       .can_ask = true,
       .want_ask = false,
       .replies = sixel_reply,
       .want = TermGraphics::braille},
      {.what = "explicit sixel even inside tmux",
       .setting = TermGraphics::sixel,
       .hint = Hint::characters,
       .can_ask = true,
       .want_ask = false,
       .replies = silence,
       .want = TermGraphics::sixel},
      {.what = "tmux: characters, no question",
       .setting = std::nullopt,
       .hint = Hint::characters,
       .can_ask = true,
       .want_ask = false,
       .replies = sixel_reply,
       .want = TermGraphics::blocks},
      {.what = "Linux console: ascii",
       .setting = std::nullopt,
       .hint = Hint::ascii,
       .can_ask = true,
       .want_ask = false,
       .replies = silence,
       .want = TermGraphics::ascii},
      {.what = "unknown, answers 4",
       .setting = std::nullopt,
       .hint = Hint::ask,
       .can_ask = true,
       .want_ask = true,
       .replies = sixel_reply,
       .want = TermGraphics::sixel},
      {.what = "unknown, answers without 4",
       .setting = std::nullopt,
       .hint = Hint::ask,
       .can_ask = true,
       .want_ask = true,
       .replies = plain_reply,
       .want = TermGraphics::blocks},
      {.what = "unknown, silent",
       .setting = std::nullopt,
       .hint = Hint::ask,
       .can_ask = true,
       .want_ask = true,
       .replies = silence,
       .want = TermGraphics::blocks},
      {.what = "unknown, input not a terminal: no question",
       .setting = std::nullopt,
       .hint = Hint::ask,
       .can_ask = false,
       .want_ask = false,
       .replies = sixel_reply,
       .want = TermGraphics::blocks},
      {.what = "known sixel terminal that says otherwise",
       .setting = std::nullopt,
       .hint = Hint::sixel,
       .can_ask = true,
       .want_ask = true,
       .replies = plain_reply,
       .want = TermGraphics::blocks},
      {.what = "known sixel terminal, silent",
       .setting = std::nullopt,
       .hint = Hint::sixel,
       .can_ask = true,
       .want_ask = true,
       .replies = silence,
       .want = TermGraphics::sixel},
      {.what = "unknown, answers the kitty query",
       .setting = std::nullopt,
       .hint = Hint::ask,
       .can_ask = true,
       .want_ask = true,
       .replies = kitty_reply,
       .want = TermGraphics::kitty},
      {.what = "both offered: sixel first",
       .setting = std::nullopt,
       .hint = Hint::kitty,
       .can_ask = true,
       .want_ask = true,
       .replies = both_reply,
       .want = TermGraphics::sixel},
      {.what = "known kitty terminal, silent",
       .setting = std::nullopt,
       .hint = Hint::kitty,
       .can_ask = true,
       .want_ask = true,
       .replies = silence,
       .want = TermGraphics::kitty},
      {.what = "known kitty terminal, input not a terminal",
       .setting = std::nullopt,
       .hint = Hint::kitty,
       .can_ask = false,
       .want_ask = false,
       .replies = silence,
       .want = TermGraphics::kitty},
      {.what = "named kitty that answers without it",
       .setting = std::nullopt,
       .hint = Hint::kitty,
       .can_ask = true,
       .want_ask = true,
       .replies = plain_reply,
       .want = TermGraphics::blocks},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const TermPlan plan = plan_terminal(r.setting, r.hint, r.can_ask);
    EXPECT_EQ(plan.ask, r.want_ask);
    // The hint is passed a second time because it decides the outcome when a question was asked
    // and nothing came back.
    EXPECT_EQ(settle_terminal(plan, r.hint, r.replies), r.want);
  }
}

// A terminal slower than the start-up wait answers into the first answer
// line: the reply must not become part of the amplitude.
TEST(TermDisplay, LateReplyIsTakenOutOfTheAnswers) {
  // Each input string is fed to the host as raw bytes; each want string is one line as read_line
  // must return it, line ending included.
  struct Row {
    const char* what;
    std::vector<std::string> input;
    std::vector<std::string> want;
  };
  // In the first row geometry and attributes both vanish from line one, but the similar bytes in
  // line two stay. In the second the arrow key does not use up the expectation, so the reply in
  // the next line is still removed and a bare line ending remains.
  const Row rows[] = {
      {.what = "geometry and attributes before the typing",
       .input = {"\x1b[?2;0;640;480S\x1b[?63;1;2;4c1\r\n", "\x1b[?1;2c3\r\n"},
       // Only one reply is expected: afterwards the bytes are the user's.
       .want = {"1\r\n", "\x1b[?1;2c3\r\n"}},
      {.what = "an arrow key while waiting stays, the reply goes",
       .input = {"\x1b[A2\r\n", "\x1b[?62;4c\r\n"},
       .want = {"\x1b[A2\r\n", "\r\n"}},
      {.what = "a reply and then the end of input", .input = {"\x1b[?62;4c"}, .want = {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    test_support::ScriptedHost host({}, {.input = true, .output = true});
    for (const std::string& bytes : r.input) host.feed(bytes);
    ViewHost view(host, nullptr, nullptr);
    // Comes before the first read, because the late reply may sit in front of the very first
    // answer.
    view.expect_late_reply();
    std::string line;
    for (const std::string& want : r.want) {
      ASSERT_EQ(view.read_line(line, 132), console::ReadStatus::ok);
      EXPECT_EQ(line, want);
    }
    // Nothing may be left over. In the last row the reply was the entire input, so the first read
    // must report the end of input, not an empty line.
    EXPECT_EQ(view.read_line(line, 132), console::ReadStatus::end_of_input);
  }
}

}  // namespace
}  // namespace platform::display_detail

namespace platform::display_detail {
namespace {

// Appends instead of replacing, so a test compares everything the sink received so far and notices
// an answer delivered twice.
class Collect final : public OutputSink {
 public:
  void put(std::string_view bytes) override { text += bytes; }
  std::string text;
};

// The view sees the dialogue pass: the picture leaves before any report on
// standard error (so the report is on the screen that stays), and typed
// answers reach the emulated screen; everything else goes through unchanged.
TEST(TermDisplay, ViewHostLetsTheViewSeeTheDialogue) {
  test_support::ScriptedHost host({"1", "N"}, {.input = true, .output = true});
  // Shared log: the hook adds "leave|" during a write and the test adds "written" once that write
  // has returned, so the final text shows which came first.
  std::string order;
  Collect answers;
  ViewHost view(
      host, [&] { order += "leave|"; }, &answers);
  view.write(console::Stream::output, " AMPLITUDE = ");
  std::string line;
  ASSERT_EQ(view.read_line(line, 132), console::ReadStatus::ok);
  EXPECT_EQ(order, "") << "no leaving for ordinary output or reads";
  view.write(console::Stream::error, "report");
  order += "written";
  EXPECT_EQ(order, "leave|written");
  EXPECT_EQ(host.error(), "report");
  // The sink gets the answer with its CR LF, just as the reader does.
  EXPECT_EQ(answers.text, "1\r\n");
  EXPECT_TRUE(view.is_terminal(console::Stream::input));

  // Wraps the same host, so it continues with the second scripted line, "N". Having no sink, it
  // must leave answers as it was, and its write to standard error must work without a leave hook.
  ViewHost plain(host, nullptr, nullptr);  // neither hook: a plain pass-through
  ASSERT_EQ(plain.read_line(line, 132), console::ReadStatus::ok);
  plain.write(console::Stream::error, "!");
  EXPECT_EQ(line, "N\r\n");
  EXPECT_EQ(answers.text, "1\r\n");
  EXPECT_EQ(plain.read_line(line, 132), console::ReadStatus::end_of_input);
}

// Keys typed in the window: what the screen shows as they are typed, and
// the lines the console then reads, as a terminal would give them.
TEST(WindowTyping, KeysBecomeEchoAndLines) {
  // Echo and lines are kept apart because they differ: Ctrl-Z shows as the two cells "^Z" but
  // enters the line as the single byte 0x1a.
  struct Row {
    const char* what;
    std::string keys;
    std::string echo;
    std::vector<std::string> lines;
    std::string left = "";  // typed but not ended
    bool interrupt = false;
  };
  // Taking back one cell echoes "\b \b": step left, blank it, step left again. For "2x",
  // Backspace, Enter that leaves the line "2\r\n"; taking back "^Z" needs two steps each way. The
  // literal ending in \xa9 is split before "b" because b is a hex digit and would otherwise join
  // the escape.
  const Row rows[] = {
      {.what = "a line", .keys = "1.5\r", .echo = "1.5\r\n", .lines = {"1.5\r\n"}},
      {.what = "an empty line", .keys = "\r", .echo = "\r\n", .lines = {"\r\n"}},
      {.what = "Backspace takes back, off the screen too",
       .keys = "2x\b\r",
       .echo = "2x\b \b\r\n",
       .lines = {"2\r\n"}},
      {.what = "Backspace at the line's start does nothing",
       .keys = "\b\bN\r",
       .echo = "N\r\n",
       .lines = {"N\r\n"}},
      {.what = "Ctrl-Z then Enter: the end-of-input line",
       .keys = "\x1a\r",
       .echo = "^Z\r\n",
       .lines = {"\x1a\r\n"}},
      {.what = "the mark taken back takes its two cells",
       .keys = "a\x1a\b\r",
       .echo = "a^Z\b\b  \b\b\r\n",
       .lines = {"a\r\n"}},
      {.what = "other controls and bytes beyond ASCII are not taken",
       .keys = "a\t\x1b\x7f\xc3\xa9"
               "b\r",
       .echo = "ab\r\n",
       .lines = {"ab\r\n"}},
      {.what = "two lines, and one begun",
       .keys = "Time\rAmp\rSi",
       .echo = "Time\r\nAmp\r\nSi",
       .lines = {"Time\r\n", "Amp\r\n"},
       .left = "Si"},
      {.what = "Ctrl-C", .keys = "ab\x03", .echo = "ab^C\r\n", .lines = {}, .interrupt = true},
      {.what = "a line holds 130 characters",
       .keys = std::string(135, 'y') + "\r",
       .echo = std::string(130, 'y') + "\r\n",
       .lines = {std::string(130, 'y') + "\r\n"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A new object for each row, since unfinished typing is kept between calls and would leak into
    // the next row.
    WindowTyping typing;
    std::string echo;
    std::vector<std::string> lines;
    bool interrupt = false;
    for (const char key : r.keys) {
      const TypedKey k = typing.take(key);
      echo += k.echo;
      // An empty k.line means that this key ended no line. An empty answer is not lost by this, as
      // it arrives as "\r\n".
      if (!k.line.empty()) lines.push_back(k.line);
      // Kept once set, so that a later key without an interrupt cannot clear it.
      interrupt = interrupt || k.interrupt;
    }
    EXPECT_EQ(echo, r.echo);
    EXPECT_EQ(lines, r.lines);
    // Text begun but not ended stays here, like "Si" after two finished lines. After Ctrl-C it
    // must be empty: "ab" is dropped and never becomes a line.
    EXPECT_EQ(typing.partial(), r.left);
    EXPECT_EQ(interrupt, r.interrupt);
  }
}

}  // namespace
}  // namespace platform::display_detail
