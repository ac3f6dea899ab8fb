// The text primitives over both displays the project has: the recording
// test double and the emulated screen. Every row must come out the same on
// both, which also shows that the double behaves like the real thing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/present/cell_text.h"
#include "platform/screen/screen.h"
#include "tests/support/recording_bios.h"
#include "tests/support/screen_stdout.h"
#include "video/video.h"

namespace {

using test_support::RecordingBios;
using test_support::StdoutIs;
using video::i32;
using video::KeepZeros;
using video::Video;

// One display under test, looked at the same way whichever it is.
class Display {
 public:
  virtual ~Display() = default;
  virtual video::Bios& bios() = 0;
  // The 80 cells of a row, blanks where nothing was written.
  virtual std::string row_text(int row) const = 0;
  virtual std::string stdout_bytes() const = 0;
  virtual video::Cursor cursor() const = 0;
};

// The double keeps a log besides its cells, so this display also offers recorder(). The tests
// reach it by a downcast, because the emulated screen has no such log to compare.
class Recorded final : public Display {
 public:
  explicit Recorded(StdoutIs is) : bios_(is) {}
  video::Bios& bios() override { return bios_; }
  std::string row_text(int row) const override { return bios_.row_text(row); }
  std::string stdout_bytes() const override { return bios_.stdout_bytes(); }
  video::Cursor cursor() const override { return bios_.cursor(); }
  const RecordingBios& recorder() const { return bios_; }

 private:
  RecordingBios bios_;
};

// Joins the screen with a standard output bound to it, so that bytes sent there can act on the
// same cells and cursor the tests read back.
class Emulated final : public Display {
 public:
  explicit Emulated(StdoutIs is) : stdout_(screen_, is) {}
  video::Bios& bios() override { return screen_; }
  std::string row_text(int row) const override {
    // Each row takes 81 characters in the dump, its 80 cells and one more that is left out here.
    // Row 24, for example, starts at 24 * 81 = 1944.
    return platform::cell_text(screen_.frame()).substr(static_cast<std::size_t>(row) * 81, 80);
  }
  std::string stdout_bytes() const override { return stdout_.bytes; }
  video::Cursor cursor() const override {
    return {screen_.frame().cursor_row, screen_.frame().cursor_column};
  }

 private:
  // Must stay declared before stdout_, whose constructor is given this screen: members are built
  // in the order of declaration.
  platform::Screen screen_;
  test_support::ScreenStdout stdout_;
};

// A named factory, so that each case gets a fresh display and no cell, cursor position or output
// byte is carried over from the case before.
struct Kind {
  const char* name;
  std::function<std::unique_ptr<Display>(StdoutIs)> make;
};
const Kind kDisplays[] = {
    {"recording", [](StdoutIs is) { return std::make_unique<Recorded>(is); }},
    {"screen", [](StdoutIs is) { return std::make_unique<Emulated>(is); }},
};

// Characters expected from `column` on in `row`.
struct Span {
  int row;
  int column;
  std::string text;
};

// The designated initializers in the table must follow the order of these fields.
struct TextCase {
  const char* name;
  StdoutIs stdout_is;
  std::function<void(Video&)> write;  // after SETGRF
  std::vector<Span> cells;
  // Left out means that nothing may reach standard output. The characters shown on the screen do
  // not count here, as the "AB" case shows.
  std::string stdout_bytes{};
  int cursor_row;
  int cursor_column;
  // In writing order and including those overwritten later: "XYZW" stays complete although Y and Z
  // are no longer on the screen.
  std::string chars{};  // every character the double was asked to write
};

// Takes column before row, as SETCUR does, while Span gives the row first.
void wrstr(Video& v, i32 column, i32 row, const char* text, i32 count) {
  v.SETCUR(column, row);
  v.WRSTR(text, count);
}

// Has to stand above kText, which copies it while being initialized; globals of one source file
// are initialized from top to bottom.
const std::string kBlankRow(80, ' ');

// The two right-edge cases show when the break is sent: straight after a character lands in column
// 79. On the console "XYZ" from column 78 sends one break, after Y, and Z opens row 6. Redirected,
// the break leaves the cursor where it was, so Y, Z and W each land in column 79 and each send
// one, three in all.
const TextCase kText[] = {
    {.name = "WRSTR writes at the cursor and moves it on",
     .stdout_is = StdoutIs::console,
     .write = [](Video& v) { wrstr(v, 30, 24, "AB", 2); },
     .cells = {{24, 28, "  AB  "}},
     .cursor_row = 24,
     .cursor_column = 32,
     .chars = "AB"},
    {.name = "WRSTR breaks the line at the right edge on the console",
     .stdout_is = StdoutIs::console,
     .write = [](Video& v) { wrstr(v, 78, 5, "XYZ", 3); },
     .cells = {{5, 78, "XY"}, {6, 0, "Z "}},
     .stdout_bytes = "\r\n",
     .cursor_row = 6,
     .cursor_column = 1,
     .chars = "XYZ"},
    {.name = "WRSTR piles up in column 79 when standard output is redirected",
     .stdout_is = StdoutIs::redirected,
     .write = [](Video& v) { wrstr(v, 78, 5, "XYZW", 4); },
     // Y, Z and W all went into column 79.
     .cells = {{5, 78, "XW"}, {6, 0, kBlankRow}},
     .stdout_bytes = "\r\n\r\n\r\n",
     .cursor_row = 5,
     .cursor_column = 79,
     .chars = "XYZW"},
    {.name = "WRSTR writes trailing blanks over an older text",
     .stdout_is = StdoutIs::console,
     .write =
         [](Video& v) {
           wrstr(v, 0, 3, "OLD LABEL TEXT!!", 16);
           // The 13 blanks after NEW are what is tested: if they were skipped, "LABEL TEXT!!"
           // would remain from column 4 on.
           wrstr(v, 0, 3, "NEW             ", 16);
         },
     .cells = {{3, 0, "NEW" + std::string(77, ' ')}},
     .cursor_row = 3,
     .cursor_column = 16,
     .chars = "OLD LABEL TEXT!!NEW             "},
    {.name = "a count of zero, or of 65536, writes nothing",
     .stdout_is = StdoutIs::console,
     .write =
         [](Video& v) {
           // A position away from the origin, so that a cursor wrongly moved or reset by the empty
           // writes would show.
           v.SETCUR(4, 2);
           const char* text = "SHOULD NOT SHOW";
           v.WRSTR(text, 0);
           v.WRVSTR(text, 65536);  // low 16 bits: 0
         },
     .cells = {{2, 0, kBlankRow}},
     .cursor_row = 2,
     .cursor_column = 4},
    {.name = "WRVSTR writes downwards and piles up on the last row",
     .stdout_is = StdoutIs::console,
     .write =
         [](Video& v) {
           // A, B and C take rows 22, 23 and 24. D has no row below, so it replaces C, and the
           // cursor stays on row 24 in column 0.
           v.SETCUR(0, 22);
           const char* text = "ABCD";
           v.WRVSTR(text, 4);
         },
     .cells = {{22, 0, "A "}, {23, 0, "B "}, {24, 0, "D "}},
     .cursor_row = 24,
     .cursor_column = 0,
     .chars = "ABCD"},
};

// Runs the whole table on each display against the same expectations, so the two agree with each
// other wherever both pass.
TEST(VideoText, SameCellsStdoutAndCursorOnBothDisplays) {
  for (const Kind& kind : kDisplays) {
    for (const TextCase& c : kText) {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
      const auto display = kind.make(c.stdout_is);
      Video video(display->bios());
      video.SETGRF();
      c.write(video);
      for (const Span& span : c.cells) {
        // Compares just the cells the span covers. A case that must prove a row otherwise empty
        // has to give all 80 cells, as those with kBlankRow do.
        EXPECT_EQ(display->row_text(span.row).substr(static_cast<std::size_t>(span.column),
                                                     span.text.size()),
                  span.text)
            << "row " << span.row;
      }
      EXPECT_EQ(display->stdout_bytes(), c.stdout_bytes);
      EXPECT_EQ(display->cursor().row, c.cursor_row);
      EXPECT_EQ(display->cursor().column, c.cursor_column);
      // The cast gives null for the emulated screen, which skips the check there.
      if (const auto* recorded = dynamic_cast<const Recorded*>(display.get())) {
        EXPECT_EQ(recorded->recorder().chars(), c.chars);
      }
    }
  }
}

// Without the flag, trailing zeros are dropped but inner ones stay: 1020 gives "102". A lone 0
// keeps its digit. The value is taken as 16 unsigned bits, so -1 prints as 65535.
TEST(VideoText, WrintWritesTheUnsignedValueWithOrWithoutTrailingZeros) {
  struct Row {
    i32 value;
    KeepZeros flag;
    std::string written;
  };
  const Row rows[] = {
      {.value = 0, .flag = KeepZeros::no, .written = "0"},
      {.value = 0, .flag = KeepZeros::yes, .written = "0"},
      {.value = 7, .flag = KeepZeros::no, .written = "7"},
      {.value = 50, .flag = KeepZeros::no, .written = "5"},
      {.value = 1020, .flag = KeepZeros::no, .written = "102"},
      {.value = 1200, .flag = KeepZeros::no, .written = "12"},
      {.value = 1200, .flag = KeepZeros::yes, .written = "1200"},
      {.value = 65535, .flag = KeepZeros::yes, .written = "65535"},
      {.value = -1, .flag = KeepZeros::yes, .written = "65535"},
      {.value = 65536 + 300, .flag = KeepZeros::yes, .written = "300"},  // low 16 bits
      {.value = 10000, .flag = KeepZeros::no, .written = "1"},
      // Any nonzero flag keeps the zeros.
      {.value = 40, .flag = static_cast<KeepZeros>(-3), .written = "40"},
  };
  for (const Kind& kind : kDisplays) {
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message()
                   << kind.name << ": " << r.value << " flag " << static_cast<i32>(r.flag));
      const auto display = kind.make(StdoutIs::console);
      Video video(display->bios());
      // No SETCUR follows, so the checks below rely on SETGRF leaving the cursor at row 0, column
      // 0.
      video.SETGRF();
      video.WRINT(r.value, r.flag);
      // The whole row is compared, so a zero that should have been dropped, or any stray character
      // behind the number, fails the test.
      EXPECT_EQ(display->row_text(0), r.written + std::string(80 - r.written.size(), ' '));
      EXPECT_EQ(display->cursor().column, static_cast<int>(r.written.size()));
      if (const auto* recorded = dynamic_cast<const Recorded*>(display.get())) {
        EXPECT_EQ(recorded->recorder().chars(), r.written);
      }
    }
  }
}

}  // namespace
