// The character views: fitting, OR reduction, written characters and the
// bytes that reach the terminal.
#include "platform/present/term_cells.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace platform::present {
namespace {

std::unique_ptr<Frame> graphics_frame() {
  auto frame = std::make_unique<Frame>();
  frame->mode = video::kModeGraphics;
  return frame;
}

void set_pixel(Frame& f, int x, int y) { f.pixels[static_cast<std::size_t>(y * kWidthPx + x)] = 1; }

void put_text(Frame& f, int row, int column, std::string_view text) {
  for (char c : text) {
    const int cell = row * kColumns + column++;
    f.cells[static_cast<std::size_t>(cell)] = static_cast<u8>(c);
    // A glyph-like block of lit pixels, which must not show as dots.
    if (c == ' ') continue;
    for (int y = 0; y < kCellPx; ++y)
      for (int x = 0; x < kCellPx; ++x)
        set_pixel(f, (cell % kColumns) * kCellPx + x, (cell / kColumns) * kCellPx + y);
  }
}

// Code points of a UTF-8 line: the number of cells it fills.
std::u32string decode(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : b & (0x7F >> n);
    for (int k = 1; k < n; ++k)
      c = (c << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
    out += c;
    i += static_cast<std::size_t>(n);
  }
  return out;
}

TEST(TermCells, FitKeepsThePcShapeInsideTheTerminal) {
  struct Row {
    int columns, rows, want_columns, want_rows;
  };
  const Row rows[] = {
      {.columns = 0, .rows = 0, .want_columns = 80, .want_rows = 25},  // unknown size
      {.columns = 80, .rows = 0, .want_columns = 80, .want_rows = 25},
      {.columns = 80, .rows = 25, .want_columns = 80, .want_rows = 25},
      {.columns = 80, .rows = 24, .want_columns = 76, .want_rows = 24},  // 24 * 80 / 25 = 76.8
      {.columns = 100, .rows = 25, .want_columns = 80, .want_rows = 25},
      {.columns = 40, .rows = 25, .want_columns = 40, .want_rows = 12},  // 40 * 25 / 80 = 12.5
      {.columns = 200, .rows = 60, .want_columns = 192, .want_rows = 60},
      {.columns = 65535, .rows = 65535, .want_columns = 320, .want_rows = 100},
      {.columns = 1, .rows = 1, .want_columns = 1, .want_rows = 1},
      {.columns = -3, .rows = 5, .want_columns = 80, .want_rows = 25},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.columns << " x " << r.rows);
    const CellArea area = fit_cells(r.columns, r.rows);
    EXPECT_EQ(area.columns, r.want_columns);
    EXPECT_EQ(area.rows, r.want_rows);
  }
}

TEST(TermCells, EveryLineFillsTheAreaExactly) {
  auto frame = graphics_frame();
  for (int x = 0; x < kWidthPx; x += 3) set_pixel(*frame, x, (x * 7) % kHeightPx);
  put_text(*frame, 0, 28, "TITLE");
  for (CellStyle style : {CellStyle::braille, CellStyle::blocks, CellStyle::ascii}) {
    for (CellArea area : {CellArea{80, 25}, CellArea{40, 12}, CellArea{192, 60}, CellArea{1, 1}}) {
      SCOPED_TRACE(testing::Message()
                   << static_cast<int>(style) << " " << area.columns << "x" << area.rows);
      const auto lines = render_cells(*frame, style, area);
      ASSERT_EQ(lines.size(), static_cast<std::size_t>(area.rows));
      for (const std::string& line : lines)
        EXPECT_EQ(decode(line).size(), static_cast<std::size_t>(area.columns));
    }
  }
}

// A one-pixel line must survive any reduction: every cell it crosses shows
// something, and no other cell does.
TEST(TermCells, OnePixelLinesSurviveReduction) {
  for (CellStyle style : {CellStyle::braille, CellStyle::blocks, CellStyle::ascii}) {
    for (CellArea area : {CellArea{80, 25}, CellArea{40, 12}, CellArea{13, 4}}) {
      SCOPED_TRACE(testing::Message()
                   << static_cast<int>(style) << " " << area.columns << "x" << area.rows);
      auto frame = graphics_frame();
      for (int x = 0; x < kWidthPx; ++x) set_pixel(*frame, x, 101);
      for (int y = 0; y < kHeightPx; ++y) set_pixel(*frame, 333, y);
      const auto lines = render_cells(*frame, style, area);
      const int line_row = 101 * area.rows / kHeightPx;
      const int line_column = 333 * area.columns / kWidthPx;
      for (int r = 0; r < area.rows; ++r) {
        const std::u32string cells = decode(lines[static_cast<std::size_t>(r)]);
        for (int c = 0; c < area.columns; ++c) {
          const bool crossed = r == line_row || c == line_column;
          EXPECT_EQ(cells[static_cast<std::size_t>(c)] != U' ', crossed)
              << "cell " << c << "," << r;
        }
      }
    }
  }
}

// At 80 x 25 a cell is 8 x 8 pixels: braille dots are 4 x 2 pixels, blocks
// 4 x 4, ASCII halves 8 x 4.
TEST(TermCells, DotsLandInTheirPlaceWithinACell) {
  struct Row {
    int x, y;
    CellStyle style;
    char32_t want;
  };
  const Row rows[] = {
      {.x = 0, .y = 0, .style = CellStyle::braille, .want = U'\u2801'},  // dot 1
      {.x = 5,
       .y = 3,
       .style = CellStyle::braille,
       .want = U'\u2810'},  // right column, second: dot 5
      {.x = 1,
       .y = 7,
       .style = CellStyle::braille,
       .want = U'\u2840'},  // left column, bottom: dot 7
      {.x = 7,
       .y = 6,
       .style = CellStyle::braille,
       .want = U'\u2880'},  // right column, bottom: dot 8
      {.x = 5, .y = 3, .style = CellStyle::blocks, .want = U'\u259D'},  // upper right quadrant
      {.x = 2, .y = 6, .style = CellStyle::blocks, .want = U'\u2596'},  // lower left quadrant
      {.x = 5, .y = 3, .style = CellStyle::ascii, .want = U'\''},
      {.x = 5, .y = 4, .style = CellStyle::ascii, .want = U'.'},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.x << "," << r.y << " style " << static_cast<int>(r.style));
    auto frame = graphics_frame();
    set_pixel(*frame, 8 * 10 + r.x, 8 * 3 + r.y);  // inside cell (10, 3)
    const auto lines = render_cells(*frame, r.style, {80, 25});
    EXPECT_EQ(decode(lines[3])[10], r.want);
    EXPECT_EQ(decode(lines[3])[9], U' ');
  }
  auto full = graphics_frame();
  full->pixels.fill(1);
  EXPECT_EQ(decode(render_cells(*full, CellStyle::blocks, {80, 25})[0])[0], U'\u2588');
  EXPECT_EQ(decode(render_cells(*full, CellStyle::braille, {80, 25})[0])[0], U'\u28FF');
  EXPECT_EQ(render_cells(*full, CellStyle::ascii, {80, 25})[0], std::string(80, ':'));
}

TEST(TermCells, WrittenCharactersShowAsThemselvesAtEveryScale) {
  auto frame = graphics_frame();
  put_text(*frame, 22, 3, "0.5");
  put_text(*frame, 22, 10, "1 2");  // an inner blank splits the run
  struct Row {
    CellArea area;
    int row;
    std::string_view want_prefix;
  };
  const Row rows[] = {
      // 1:1: where the screen puts them, glyph pixels not drawn as dots.
      {.area = {80, 25}, .row = 22, .want_prefix = "   0.5    1 2 "},
      // Twice as big: each word starts where its first cell maps to, and
      // the rest of its cells' area is blank, not a blot of glyph dots.
      {.area = {160, 50}, .row = 44, .want_prefix = "      0.5           1   2   "},
      // Half size: 3 * 40 / 80 = 1, 10 * 40 / 80 = 5, 12 * 40 / 80 = 6:
      // "2" would touch "1" and read "12", so its glyph is drawn as dots
      // (the lower half of its 16-pixel-wide cell's left dot column).
      {.area = {40, 12}, .row = 10, .want_prefix = " 0.5 1\u2596"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.area.columns << "x" << r.area.rows);
    const auto lines = render_cells(*frame, CellStyle::blocks, r.area);
    EXPECT_EQ(lines[static_cast<std::size_t>(r.row)].substr(0, r.want_prefix.size()),
              r.want_prefix);
  }
}

TEST(TermCells, TwentyFourRowsLeaveOutARowWithoutCharacters) {
  // The shape of every graph: text on rows 0, 1, 22 and 24, row 23 empty.
  const auto graph = [] {
    auto f = graphics_frame();
    put_text(*f, 0, 28, "TITLE");
    put_text(*f, 1, 2, "1.0");
    put_text(*f, 22, 8, "0");
    put_text(*f, 24, 30, "TIME");
    return f;
  };
  auto usual = graph();
  auto busy_gap = graph();
  put_text(*busy_gap, 23, 0, "x");  // row 23 holds a character: row 21 is the lowest empty one
  auto lines_in_gap = graph();
  set_pixel(*lines_in_gap, 5, 23 * kCellPx);  // dots on 23, none on 21: 21 loses nothing
  auto crowded = graphics_frame();
  for (int r = 0; r < kRows; ++r) put_text(*crowded, r, 0, "y");
  auto dotted = graphics_frame();
  for (int r = 0; r < kRows; ++r) set_pixel(*dotted, r, r * kCellPx + 1);
  for (int x = 0; x < 9; ++x) set_pixel(*dotted, x, 23 * kCellPx + 3);  // row 23 has the most
  struct Row {
    const char* what;
    const Frame* frame;
    int columns, rows;
    CellArea want;
  };
  const Row rows[] = {
      {"the usual 80 x 24", usual.get(), 80, 24, {80, 24, 23}},
      {"wider: still one cell to a cell", usual.get(), 132, 24, {80, 24, 23}},
      {"80 x 25 shows every row", usual.get(), 80, 25, {80, 25, -1}},
      {"too narrow: fitted", usual.get(), 79, 24, {76, 24, -1}},
      {"row 23 written on", busy_gap.get(), 80, 24, {80, 24, 21}},
      {"row 23 has dots", lines_in_gap.get(), 80, 24, {80, 24, 21}},
      {"every row has dots: the fewest, lowest", dotted.get(), 80, 24, {80, 24, 24}},
      {"a character on every row: fitted", crowded.get(), 80, 24, {76, 24, -1}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const CellArea area = fit_frame(*r.frame, r.columns, r.rows);
    EXPECT_EQ(area.columns, r.want.columns);
    EXPECT_EQ(area.rows, r.want.rows);
    EXPECT_EQ(area.left_out_row, r.want.left_out_row);
  }

  // One text cell to a terminal cell: every character where it was
  // written, the rows below the one left out moved up by one, and their
  // dots with them.
  set_pixel(*usual, 97, 24 * kCellPx);       // text row 24, top-left quadrant of cell 12
  set_pixel(*usual, 200, 22 * kCellPx + 7);  // text row 22, bottom-left quadrant of cell 25
  const auto lines = render_cells(*usual, CellStyle::blocks, {80, 24, 23});
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(decode(lines[0]).substr(28, 5), U"TITLE");
  EXPECT_EQ(decode(lines[1]).substr(2, 3), U"1.0");
  EXPECT_EQ(decode(lines[22])[8], U'0');
  EXPECT_EQ(decode(lines[22])[25], U'\u2596');
  EXPECT_EQ(decode(lines[23]).substr(30, 4), U"TIME");
  EXPECT_EQ(decode(lines[23])[12], U'\u2598');
  // The cursor on a row below the gap moves up with its row.
  usual->cursor_row = 24;
  usual->cursor_column = 3;
  const CellPosition cursor = map_cursor(*usual, {80, 24, 23});
  EXPECT_EQ(cursor.row, 23);
  EXPECT_EQ(cursor.column, 3);
}

TEST(TermCells, ControlBytesFromTheScreenNeverReachTheTerminal) {
  auto frame = graphics_frame();
  const std::string hostile = "\x1b]0;pwned\x07\x9b\xff\x7f\r\n\x08";
  for (std::size_t i = 0; i < hostile.size(); ++i)
    frame->cells[kColumns + i] = static_cast<u8>(hostile[i]);
  frame->cells[kColumns + hostile.size()] = 'A';
  for (CellStyle style : {CellStyle::braille, CellStyle::blocks, CellStyle::ascii}) {
    const auto lines = render_cells(*frame, style, {80, 25});
    EXPECT_EQ(lines[1].substr(0, hostile.size() + 1), "?]0;pwned???????A");
    for (const std::string& line : lines)
      for (char c : line) EXPECT_FALSE(static_cast<unsigned char>(c) < 32 || c == 127);
  }
}

TEST(TermCells, RedrawEndsWithTheCursorAtTheEmulatedCursor) {
  auto frame = graphics_frame();
  frame->cursor_row = 0;
  frame->cursor_column = 1;  // after the pause's blank
  std::string out = encode_cells(*frame, CellStyle::blocks, {80, 25});
  EXPECT_TRUE(out.starts_with("\x1b[?25l\x1b[1;1H\x1b[2K"));
  EXPECT_TRUE(out.ends_with("\x1b[25;1H\x1b[2K" + std::string(80, ' ') + "\x1b[1;2H\x1b[?25h"));

  frame->cursor_row = 24;
  frame->cursor_column = 79;
  EXPECT_TRUE(encode_cells(*frame, CellStyle::blocks, {40, 12}).ends_with("\x1b[12;40H\x1b[?25h"));
  frame->cursor_row = 200;  // outside the screen: held to its last cell
  frame->cursor_column = 200;
  EXPECT_TRUE(encode_cells(*frame, CellStyle::blocks, {80, 25}).ends_with("\x1b[25;80H\x1b[?25h"));
}

}  // namespace
}  // namespace platform::present
