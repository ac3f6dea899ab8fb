/*
 * Drives an in-memory screen through video requests and console output, then checks the cells,
 * pixels, cursor and the calls its presenters receive. Video draws into a Screen or a Trace
 * wrapped round one, and presenters attached to the Screen are called at mode sets and explicit
 * syncs. Pictures are compared through PNG, PBM and text encoders, partly against golden files.
 * The last tests run the whole launcher in this process with captured output; its settings come
 * from environment variables, which each such test must set before the launch and put back
 * afterwards.
 */
#include "platform/screen/screen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/font/font.h"
#include "platform/launch.h"
#include "platform/present/cell_text.h"
#include "platform/present/png.h"
#include "platform/present/snapshot_presenter.h"
#include "platform/present/trace.h"
#include "tests/support/golden.h"
#include "tests/support/pbm.h"
#include "tests/support/png_decode.h"
#include "tests/support/screen_stdout.h"
#include "video/video.h"
#include "wabrin_version.h"

namespace {

namespace fs = std::filesystem;
using platform::Frame;
using platform::OutputSink;
using platform::Presenter;
using platform::Screen;
using platform::SyncReason;
using video::i32;
using video::KeepZeros;
using video::u8;
using video::Video;

using test_support::StdoutIs;
using Stdout = test_support::ScreenStdout;

// One call to a presenter, reduced to values. The frame goes on changing after the call, so a kept
// reference would show a later picture.
struct Seen {
  SyncReason reason;
  u8 mode;
  int lit;
};

// Takes notes of the syncs a Screen sends. It is registered by plain pointer, so the test keeps it
// alive while the screen can still call it.
class Recorder final : public Presenter {
 public:
  void present(const Frame& f, SyncReason reason) override {
    int lit = 0;
    for (u8 p : f.pixels) lit += p;
    seen.push_back({reason, f.mode, lit});
  }
  std::vector<Seen> seen;
};

// Takes row before column, while SETCUR takes column before row: text written after SETCUR(2, 1)
// is found at cell(screen, 1, 2).
u8 cell(const Screen& s, int row, int column) {
  return s.frame().cells[static_cast<std::size_t>(row * platform::kColumns + column)];
}
bool lit(const Screen& s, int x, int y) {
  return s.frame().pixels[static_cast<std::size_t>(y * platform::kWidthPx + x)] != 0;
}
// Each row of the cell text takes 81 characters, 80 cells and a separator, so row 3 starts at 3 *
// 81 = 243. The separator is left out of the result.
std::string row_text(const Screen& s, int row) {
  return platform::cell_text(s.frame()).substr(static_cast<std::size_t>(row) * 81, 80);
}
// A pixel is stored as 0 or 1, so the sum of the plane is the number of lit pixels.
int lit_count(const Screen& s) {
  int n = 0;
  for (u8 p : s.frame().pixels) n += p;
  return n;
}

using test_support::read_file;

// The golden screens of the video primitives.
void expect_golden(const std::string& name, const std::string& actual) {
  test_support::expect_golden("tests/golden/screens/video/" + name, actual);
}

// Each of the three mode sets gives two records, one before and one after: 0 and 1 for the first
// SETGRF, 2 and 3 for the second, 4 and 5 for SETTXT. Drawing between them adds none, which is why
// the indexes below are fixed.
TEST(ScreenMode, AModeSetClearsHomesAndIsSeenBeforeAndAfter) {
  Screen screen;
  Recorder recorder;
  screen.add_presenter(&recorder);
  Video video(screen);
  video.SETGRF();
  video.DRLINE(0, 0, 9, 0);
  video.SETCUR(5, 5);
  const char* text = "AB";
  video.WRSTR(text, 2);
  // The line alone lights 10 pixels, x from 0 to 9, so more than 10 proves that the two glyphs
  // were drawn as well.
  ASSERT_GT(lit_count(screen), 10);
  video.SETGRF();  // the second time clears the graph too
  EXPECT_EQ(lit_count(screen), 0);
  // A cleared cell holds 0, not the code of a space; the cell text shows both as a blank.
  EXPECT_EQ(cell(screen, 5, 5), 0);
  EXPECT_EQ(screen.read_cursor().row, 0);
  EXPECT_EQ(screen.read_cursor().column, 0);
  video.SETTXT();
  EXPECT_EQ(screen.frame().mode, 2);
  ASSERT_EQ(recorder.seen.size(), 6u);
  // Before each set the presenters see the old picture, after it the empty one.
  EXPECT_EQ(recorder.seen[2].reason, SyncReason::mode_change);
  EXPECT_EQ(recorder.seen[2].mode, 6);
  EXPECT_GT(recorder.seen[2].lit, 10);
  EXPECT_EQ(recorder.seen[3].reason, SyncReason::mode_entered);
  EXPECT_EQ(recorder.seen[3].lit, 0);
  EXPECT_EQ(recorder.seen[5].mode, 2);
}

TEST(ScreenDots, AreWrittenOnlyOnTheGraphicsScreen) {
  Screen screen;
  Video video(screen);
  // The second dot is the last pixel of the 640 by 200 plane, so a bound that is one too small
  // would lose it.
  const video::Dot corners[] = {{3, 4}, {639, 199}};
  video.SETTXT();
  video.DRLINE(0, 10, 100, 10);
  screen.write_dots(corners);
  EXPECT_EQ(lit_count(screen), 0) << "text mode has no pixel plane";

  video.SETGRF();
  // Each coordinate needs its own bound. In a row-major plane (640, 0) has index 640, the same as
  // (0, 1), and (65535, 7) has index 7 * 640 + 65535 = 70015, well inside the 128000 pixels. A
  // check of the index alone would light a wrong dot.
  const video::Dot far[] = {{640, 0}, {0, 200}, {65535, 65535}, {65535, 7}};
  screen.write_dots(far);
  EXPECT_EQ(lit_count(screen), 0) << "dots off the screen touch nothing";

  screen.write_dots(corners);
  // Writing the same dots twice tells a plain write from an exclusive-or, which would put them out
  // again.
  screen.write_dots(corners);  // plain write: lit stays lit
  EXPECT_TRUE(lit(screen, 3, 4));
  EXPECT_TRUE(lit(screen, 639, 199));
  EXPECT_EQ(lit_count(screen), 2);
}

TEST(ScreenText, AGlyphReplacesTheWholeCell) {
  Screen screen;
  Video video(screen);
  video.SETGRF();
  // With all 64 pixels lit beforehand, the clear bits of the glyph must switch pixels off. A glyph
  // merely added to the picture would leave a solid block.
  for (i32 y = 8; y < 16; ++y) video.DRLINE(16, y, 23, y);  // fill cell (row 1, column 2)
  video.SETCUR(2, 1);
  const char* a = "A";
  video.WRSTR(a, 1);
  const platform::font::Glyph& g = platform::font::glyph('A');
  // The high bit of a glyph row is its leftmost pixel: x = 0 looks at bit 7, x = 7 at bit 0.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(lit(screen, 16 + x, 8 + y), ((g[static_cast<std::size_t>(y)] >> (7 - x)) & 1) != 0)
          << x << "," << y;
  EXPECT_EQ(cell(screen, 1, 2), 'A');
  EXPECT_EQ(screen.read_cursor().column, 3);
}

TEST(ScreenText, EveryCodeHasAVisibleGlyph) {
  // The blank is the only empty glyph; every other code, control bytes and
  // high bytes included, shows something.
  for (int code = 0; code < 256; ++code) {
    // The counter is an int because a u8 could never reach 256 and the loop would not end; it is
    // narrowed here for the lookup.
    const auto& g = platform::font::glyph(static_cast<u8>(code));
    int bits = 0;
    for (u8 row : g) bits += std::popcount(row);
    if (code == ' ') {
      EXPECT_EQ(bits, 0);
    } else {
      EXPECT_GT(bits, 0) << code;
    }
  }
  // Form feed has a picture of its own in the font, although the teletype prints a question mark
  // for that byte.
  EXPECT_NE(platform::font::glyph(12), platform::font::glyph('?'));
}

TEST(ScreenText, ACursorOffTheScreenIsKeptButDrawsNothing) {
  // The first two places are just past the bottom and the right edge. Row 0, column 80 would have
  // cell index 80, which is row 1, column 0, so the column must be checked by itself. A new Screen
  // for each place keeps one case from hiding another.
  const std::pair<u8, u8> places[] = {{25, 0}, {0, 80}, {200, 100}, {255, 255}};
  for (const auto& [row, column] : places) {
    SCOPED_TRACE(testing::Message() << int{row} << "," << int{column});
    Screen screen;
    Stdout out(screen, StdoutIs::console);
    screen.set_mode(6);
    screen.set_cursor(row, column);
    EXPECT_EQ(screen.read_cursor().row, row);
    EXPECT_EQ(screen.read_cursor().column, column);
    screen.write_char('X', 7);
    EXPECT_EQ(lit_count(screen), 0);
    EXPECT_EQ(platform::cell_text(screen.frame()).find('X'), std::string::npos);
    // Console output there brings the cursor back onto the screen.
    screen.teletype().put("\r\nQ");
    EXPECT_LT(screen.read_cursor().row, 25);
    EXPECT_LT(screen.read_cursor().column, 80);
  }
}

TEST(ScreenTeletype, HandlesControlsAndWraps) {
  // One byte string sent to a fresh screen from a column of row 0, with the row and the cursor it
  // must leave.
  struct Row {
    const char* name;
    std::string bytes;
    u8 start_column;
    std::string row0;  // the first 20 cells of row 0 afterwards
    u8 row, column;    // the cursor afterwards
  };
  // A tab goes to the next multiple of 8: after A at column 0 it moves from 1 to 8, so B lands
  // there and the cursor ends at 9. From column 8, already a stop, it goes on to 16. In the wrap
  // row X fills column 79 and Y opens row 1; row0 is empty because just the first 20 cells are
  // compared.
  const Row rows[] = {
      {.name = "plain", .bytes = "AB", .start_column = 0, .row0 = "AB", .row = 0, .column = 2},
      {.name = "CR", .bytes = "AB\rC", .start_column = 0, .row0 = "CB", .row = 0, .column = 1},
      {.name = "BS keeps the character",
       .bytes = "AB\bC",
       .start_column = 0,
       .row0 = "AC",
       .row = 0,
       .column = 2},
      {.name = "BS stops at column 0",
       .bytes = "\b\bA",
       .start_column = 0,
       .row0 = "A",
       .row = 0,
       .column = 1},
      {.name = "TAB",
       .bytes = "A\tB",
       .start_column = 0,
       .row0 = "A       B",
       .row = 0,
       .column = 9},
      {.name = "TAB from a tab stop",
       .bytes = "\tB",
       .start_column = 8,
       .row0 = "                B",
       .row = 0,
       .column = 17},
      {.name = "BEL", .bytes = "A\aB", .start_column = 0, .row0 = "AB", .row = 0, .column = 2},
      {.name = "FF is a placeholder",
       .bytes = "\fA",
       .start_column = 0,
       .row0 = "?A",
       .row = 0,
       .column = 2},
      {.name = "high byte", .bytes = "\xe9", .start_column = 0, .row0 = "?", .row = 0, .column = 1},
      {.name = "wrap after column 79",
       .bytes = "XY",
       .start_column = 79,
       .row0 = "",
       .row = 1,
       .column = 1},
      {.name = "LF keeps the column",
       .bytes = "A\nB",
       .start_column = 0,
       .row0 = "A",
       .row = 1,
       .column = 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Screen screen;
    screen.set_mode(6);
    screen.set_cursor(0, r.start_column);
    screen.teletype().put(r.bytes);
    std::string expected_row0 = r.row0;
    // The table leaves out trailing blanks. Padding to 20 makes any stray character after the
    // expected text fail the comparison.
    expected_row0.resize(20, ' ');
    EXPECT_EQ(row_text(screen, 0).substr(0, 20), expected_row0);
    EXPECT_EQ(screen.read_cursor().row, r.row);
    EXPECT_EQ(screen.read_cursor().column, r.column);
  }
}

TEST(ScreenTeletype, ScrollsTheTextScreenAtTheBottom) {
  Screen screen;
  screen.set_mode(2);
  // The cursor starts on row 0, so 24 of the 27 line feeds move it to the bottom row and the other
  // 3 scroll. The leading space puts the L in column 1.
  for (int i = 0; i < 27; ++i) screen.teletype().put(" LINE " + std::to_string(i) + "\r\n");
  // 27 lines and the final LF: lines 0-2 scrolled off, row 24 is empty.
  EXPECT_EQ(row_text(screen, 0).substr(0, 8), " LINE 3 ");
  EXPECT_EQ(row_text(screen, 23).substr(0, 8), " LINE 26");
  EXPECT_EQ(row_text(screen, 24), std::string(80, ' '));
  EXPECT_EQ(screen.read_cursor().row, 24);
  EXPECT_EQ(screen.read_cursor().column, 0);
  // The glyphs moved with their cells.
  const auto& g = platform::font::glyph('L');
  // Column 1 starts at x = 8, so x = 9 is the second pixel column of the L, bit 6 of each glyph
  // row. Text mode ignores dots, but characters still draw their glyphs into the plane.
  for (int y = 0; y < 8; ++y)
    EXPECT_EQ(lit(screen, 8 + 1, y), ((g[static_cast<std::size_t>(y)] >> 6) & 1) != 0);
}

// A graph-like picture that scrolls once: a box, a diagonal, text on the
// bottom row, then a line break on row 24 through the console.
TEST(ScreenGolden, ScrollingTheGraphicsScreen) {
  Screen screen;
  // Standard output has to count as the console here: the line break WRSTR sends must reach the
  // teletype, because that is what scrolls the picture.
  Stdout out(screen, StdoutIs::console);
  Video video(screen);
  video.SETGRF();
  video.DRLINE(64, 16, 607, 16);
  video.DRLINE(607, 16, 607, 167);
  video.DRLINE(607, 167, 64, 167);
  video.DRLINE(64, 167, 64, 16);
  video.DRLINE(64, 167, 607, 16);
  video.DRLINE(0, 199, 639, 199);
  video.SETCUR(30, 24);
  const char* label = "X AXIS";
  video.WRSTR(label, 6);
  video.SETCUR(0, 7);
  const char* vertical = "Y AXIS";
  video.WRVSTR(vertical, 6);
  // Six characters from column 74 end exactly at column 79, so one break is sent, after the last
  // of them. The text and lines drawn earlier then move up one row.
  video.SETCUR(74, 24);
  const char* edge = "EDGE!!";
  video.WRSTR(edge, 6);  // the break at column 79 of row 24 scrolls everything up
  EXPECT_EQ(out.bytes, "\r\n");
  EXPECT_EQ(row_text(screen, 23).substr(30, 6), "X AXIS");
  EXPECT_EQ(row_text(screen, 6)[0], 'Y');
  EXPECT_FALSE(lit(screen, 100, 199)) << "the bottom text row is new and empty";
  EXPECT_TRUE(lit(screen, 100, 191)) << "the bottom line moved up by 8 pixel rows";
  expect_golden("scroll_graphics.pbm", test_support::encode_pbm(screen.frame()));
  expect_golden("scroll_graphics.txt", platform::cell_text(screen.frame()));
}

TEST(ScreenTrace, RecordsEveryRequestInOrder) {
  const test_support::ScratchDir dir("trace");
  const std::string path = (dir / "trace.txt").string();
  // The line from (0, 0) to (2, 1) gives three dots. The character request moves the cursor
  // itself, so no second setcur follows; WRSTR reads the cursor back and, at the right edge, sends
  // CR and LF. Character codes are in hex.
  const std::string expected =
      "mode 6\ndot 0 0\ndot 1 0\ndot 2 1\nsetcur 79 3\n"
      "char 41\ngetcur\nout 0D\nout 0A\n";
  {
    Screen screen;
    platform::Trace trace(screen);
    std::string error;
    ASSERT_TRUE(trace.open(path, error)) << error;
    Stdout out(screen, StdoutIs::console);
    // The trace sits in two places: Video sends requests through it, and as a presenter it also
    // hears the syncs. The second makes the file complete at a read while the trace is still open.
    screen.add_presenter(&trace);
    Video video(trace);
    video.SETGRF();
    // A null plane pointer keeps Video from drawing straight into the pixels, which would leave
    // the dots out of the record.
    EXPECT_FALSE(trace.dot_plane().pixels) << "lines drawn through the trace come as batches";
    video.DRLINE(0, 0, 2, 1);
    video.SETCUR(79, 3);
    const char* text = "A";
    video.WRSTR(text, 1);
    screen.teletype().put("not traced");  // console echo is not a platform request
    screen.sync(SyncReason::before_read);
    EXPECT_EQ(read_file(path), expected) << "the trace is complete at a read";
    EXPECT_TRUE(lit(screen, 1, 0) && lit(screen, 2, 1)) << "the screen got every request";
    EXPECT_EQ(row_text(screen, 3).substr(79), "A");
    EXPECT_EQ(screen.frame().cursor_row, 4) << "the line break reached the console";
    // Detached first, so that the mode set below reaches the trace neither as a request nor as a
    // sync.
    screen.remove_presenter(&trace);
    Video untraced(screen);
    untraced.SETTXT();
  }
  EXPECT_EQ(read_file(path), expected) << "nothing that went around the trace";

  // Opening a trace does not create missing folders, unlike opening the snapshot folder.
  Screen screen;
  platform::Trace bad(screen);
  std::string error;
  EXPECT_FALSE(bad.open((dir / "no/such/dir/trace").string(), error));
  EXPECT_NE(error.find("cannot write the trace file"), std::string::npos) << error;
}

TEST(ScreenTrace, KeepsUpWithManyDots) {
  const test_support::ScratchDir dir("trace-many");
  const std::string path = (dir / "trace.txt").string();
  {
    Screen screen;
    platform::Trace trace(screen);
    std::string error;
    ASSERT_TRUE(trace.open(path, error)) << error;
    Video video(trace);
    video.SETGRF();
    // Each line runs over all 640 columns and is never steeper than 199 rows, so it has one dot
    // per column. With the mode line the file must hold 1 + 2000 * 640 = 1280001 lines; a lost or
    // cut batch changes that count.
    for (i32 i = 0; i < 2000; ++i) video.DRLINE(0, i % 200, 639, 199 - i % 200);
    EXPECT_EQ(trace.error(), "");
  }
  const std::string text = read_file(path);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 2000 * 640);
  // The last line, (0,199) to (639,0), ends on row 0: 199000 - 639 * 311 = 271.
  EXPECT_EQ(text.substr(text.size() - 10), "dot 639 0\n");
}

// The generator is passed by reference so that successive frames differ, while the fixed seed in
// each test lets a failure be repeated. Densities 0.0 and 1.0 give an all dark and an all lit
// picture.
Frame random_frame(std::mt19937& rng, double density) {
  Frame f;
  f.mode = 6;
  std::bernoulli_distribution on(density);
  for (u8& p : f.pixels) p = on(rng) ? 1 : 0;
  return f;
}

TEST(ScreenFiles, PngAndPbmRoundTrip) {
  std::mt19937 rng(7);
  for (double density : {0.0, 0.01, 0.5, 1.0}) {
    SCOPED_TRACE(density);
    const Frame f = random_frame(rng, density);
    // With no scale given, one screen pixel becomes one picture pixel, and the decoder likewise
    // expects 640 by 200.
    const std::vector<u8> png = platform::encode_png(f);
    ASSERT_FALSE(png.empty());
    const auto from_png = test_support::decode_png(png);
    ASSERT_TRUE(from_png.has_value());
    EXPECT_TRUE(std::equal(from_png->begin(), from_png->end(), f.pixels.begin()));
    const auto from_pbm = test_support::decode_pbm(test_support::encode_pbm(f));
    ASSERT_TRUE(from_pbm.has_value());
    EXPECT_TRUE(std::equal(from_pbm->begin(), from_pbm->end(), f.pixels.begin()));
  }
}

// Each screen pixel becomes an across x down block of the picture.
TEST(ScreenFiles, ScaledPngRepeatsEveryPixel) {
  std::mt19937 rng(11);
  const Frame f = random_frame(rng, 0.3);
  // Unequal factors in both directions would show up a swap of across and down.
  for (const auto& [across, down] : {std::pair{1, 2}, {2, 1}, {3, 2}, {5, 3}, {16, 16}}) {
    SCOPED_TRACE(testing::Message() << across << " x " << down);
    const int width = 640 * across;
    const int height = 200 * down;
    const auto pixels =
        test_support::decode_png(platform::encode_png(f, across, down), width, height);
    ASSERT_TRUE(pixels.has_value());
    // Mismatches are counted and checked once, because the largest picture has 10240 * 3200
    // pixels. The division by the scale must come before the multiplication by 640: at 3 x 2 the
    // picture pixel (5, 3) belongs to screen pixel (1, 1), index 1 * 640 + 1 = 641.
    std::size_t wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        wrong += (*pixels)[static_cast<std::size_t>(y * width + x)] !=
                 f.pixels[static_cast<std::size_t>(y / down * 640 + x / across)];
    EXPECT_EQ(wrong, 0u);
  }
  // A scale out of range is answered with an empty result. Sixteen across still worked above; 0
  // and 17 are refused.
  EXPECT_TRUE(platform::encode_png(f, 0, 1).empty());
  EXPECT_TRUE(platform::encode_png(f, 17, 1).empty());
}

TEST(ScreenFiles, PngIsOneBitGreyWithLitPixelsWhite) {
  Frame f;
  f.mode = 6;
  f.pixels[0] = 1;
  const std::vector<u8> png = platform::encode_png(f);
  // The PNG signature takes 8 bytes and the IHDR chunk 25, so 33 bytes cover every offset read
  // below.
  ASSERT_GT(png.size(), 33u);
  // IHDR: width, height, bit depth 1, colour type 0 (greyscale).
  EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
  // PNG numbers are big-endian. The width starts at byte 16, and 640 is 2 * 256 + 128, so its two
  // low bytes are 2 and 128. The height starts at byte 20.
  EXPECT_EQ(png[16 + 2], 640 >> 8);
  EXPECT_EQ(png[16 + 3], 640 & 255);
  EXPECT_EQ(png[20 + 3], 200);
  EXPECT_EQ(png[24], 1);
  EXPECT_EQ(png[25], 0);
}

TEST(ScreenFiles, DecodersRejectMalformedInput) {
  Frame f;
  const std::vector<u8> png = platform::encode_png(f);
  EXPECT_FALSE(test_support::decode_png({}).has_value());
  // Forty bytes keep the signature and the whole IHDR chunk and break off inside the next one, so
  // a look at the header alone would not notice.
  EXPECT_FALSE(
      test_support::decode_png(std::vector<u8>(png.begin(), png.begin() + 40)).has_value());
  std::vector<u8> flipped = png;
  // Exclusive-or with FF changes the byte whatever value it had.
  flipped[png.size() / 2] ^= 0xFF;
  EXPECT_FALSE(test_support::decode_png(flipped).has_value());
  const std::string pbm = test_support::encode_pbm(f);
  // The four PBM cases are a wrong height, one digit too many, digits missing at the end, and a
  // binary format mark before text digits. The 11 characters removed in the last are the two
  // header lines.
  EXPECT_FALSE(test_support::decode_pbm("P1\n640 199\n").has_value());
  EXPECT_FALSE(test_support::decode_pbm(pbm + "0").has_value());
  EXPECT_FALSE(test_support::decode_pbm(pbm.substr(0, pbm.size() - 5)).has_value());
  EXPECT_FALSE(test_support::decode_pbm("P4\n640 200\n" + pbm.substr(11)).has_value());
}

// What a pause over a graph leaves in the snapshot folder.
TEST(ScreenSnapshots, AreWrittenAtReadsInGraphicsModeAndWhenItIsLeft) {
  const test_support::ScratchDir scratch("snapshots");
  // Neither of the two folder levels exists yet; opening the presenter has to make both.
  const fs::path dir = scratch / "made" / "here";
  std::string error;
  const auto opened = platform::SnapshotPresenter::open(dir.string(), error);
  ASSERT_TRUE(opened) << error;
  // The screen keeps just a pointer, so the holder is declared before the screen and is destroyed
  // after it.
  platform::SnapshotPresenter& snapshots = *opened;
  Screen screen;
  Stdout out(screen, StdoutIs::console);
  screen.add_presenter(&snapshots);
  Video video(screen);

  screen.sync(SyncReason::before_read);  // the dialogue in text mode: no snapshot
  video.SETGRF();
  video.DRLINE(64, 16, 607, 167);
  video.SETCUR(28, 0);
  const char* title = "SNAPSHOT ~\x7f";
  // The length 11 counts the final byte 7F, a code with a glyph but no printable character, so the
  // golden text also fixes how such a cell is written.
  video.WRSTR(title, 11);
  video.SETCUR(2, 20);
  video.WRINT(1200, KeepZeros::no);
  video.SETCUR(0, 0);
  out.put(" ");  // the pause's blank, on the top-left cell
  screen.sync(SyncReason::before_read);
  EXPECT_EQ(snapshots.written(), 1);
  // Leaving graphics mode writes a picture even though nothing was drawn since the last read. That
  // is why the two text files are equal at the end. The read and the exit that follow happen in
  // text mode and add nothing.
  video.SETTXT();  // leaving graphics mode
  screen.sync(SyncReason::before_read);
  screen.sync(SyncReason::exit);
  EXPECT_EQ(snapshots.written(), 2);
  EXPECT_EQ(snapshots.error(), "");

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  // A directory is listed in no particular order, so the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"screen-0001.png", "screen-0001.txt",
                                             "screen-0002.png", "screen-0002.txt"}));
  const auto pixels = test_support::decode_png([&] {
    const std::string s = read_file(dir / "screen-0001.png");
    return std::vector<u8>(s.begin(), s.end());
  }());
  ASSERT_TRUE(pixels.has_value());
  // The decoded pixels go back into a Frame so that the golden file can be a PBM, independent of
  // how the PNG was compressed.
  Frame decoded;
  std::copy(pixels->begin(), pixels->end(), decoded.pixels.begin());
  expect_golden("pause.pbm", test_support::encode_pbm(decoded));
  expect_golden("pause.txt", read_file(dir / "screen-0001.txt"));
  EXPECT_EQ(read_file(dir / "screen-0001.txt"), read_file(dir / "screen-0002.txt"));
}

TEST(ScreenSnapshots, AtExitOnlyWhenTheGraphChangedSinceTheLastOne) {
  const test_support::ScratchDir dir("snapshots-exit");
  std::string error;
  const auto opened = platform::SnapshotPresenter::open(dir.string(), error);
  ASSERT_TRUE(opened) << error;
  platform::SnapshotPresenter& snapshots = *opened;
  Screen screen;
  screen.add_presenter(&snapshots);
  Video video(screen);
  video.SETGRF();
  video.DRLINE(0, 0, 10, 10);
  screen.sync(SyncReason::before_read);
  // Nothing was drawn since the read, so the exit adds no second copy. After the next line is
  // drawn, the same sync does write one.
  screen.sync(SyncReason::exit);
  EXPECT_EQ(snapshots.written(), 1);
  video.DRLINE(0, 10, 10, 0);  // drawn, then the program ends without a pause
  screen.sync(SyncReason::exit);
  EXPECT_EQ(snapshots.written(), 2);
}

TEST(ScreenSnapshots, AFolderThatCannotBeUsedIsAnError) {
  const test_support::ScratchDir dir("snapshots-bad");
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // it is used as a folder.
  std::ofstream(dir / "plain-file") << "x";
  std::string error;
  EXPECT_FALSE(platform::SnapshotPresenter::open((dir / "plain-file").string(), error));
  EXPECT_NE(error.find("WABRIN_SNAPSHOTS"), std::string::npos) << error;
  // Emptied so that the message of the first refusal cannot satisfy the check after the second.
  error.clear();
  // A path below a plain file cannot be created by any user, so the case does not depend on
  // permissions.
  EXPECT_FALSE(platform::SnapshotPresenter::open((dir / "plain-file" / "sub").string(), error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(platform::SnapshotPresenter::open("", error));

  // A folder that disappears mid-run: the failure is kept for the end.
  const auto opened = platform::SnapshotPresenter::open((dir / "gone").string(), error);
  ASSERT_TRUE(opened) << error;
  fs::remove_all(dir / "gone");
  platform::SnapshotPresenter& snapshots = *opened;
  Frame f;
  // Mode 6 is needed, since a frame in text mode would not be written at all and no failure would
  // appear.
  f.mode = 6;
  // The call returns nothing: a failed write shows in error() and is not counted by written().
  snapshots.present(f, SyncReason::before_read);
  EXPECT_EQ(snapshots.written(), 0);
  EXPECT_NE(snapshots.error().find("cannot write"), std::string::npos) << snapshots.error();
}

}  // namespace

namespace {

// Sets environment values for one test and restores them afterwards.
class ScopedEnv {
 public:
  // A null value removes the variable, which differs from setting it to an empty string. Entries
  // are applied from left to right. The old value is copied because a later setenv may invalidate
  // the pointer from getenv.
  ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      if (value != nullptr) {
        ::setenv(name, value, 1);
      } else {
        ::unsetenv(name);
      }
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  // No value means that the variable was not set before, so it has to be removed again.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The outcome of one launch. The flag ran tells a status returned by the program body from one the
// launcher gave without starting it.
struct Launched {
  int status;
  std::string out;
  std::string err;
  bool ran;
};

// Calls the launcher as main would. The argument pointers lead into name and args, which stay
// unchanged until it returns. Without a body the program just succeeds with status 0.
Launched run_launch(std::vector<std::string> args, const platform::Program& body = nullptr) {
  std::vector<char*> argv;
  std::string name = "wabrin";
  argv.push_back(name.data());
  for (std::string& a : args) argv.push_back(a.data());
  bool ran = false;
  // Unless a test names a view, show none: on a desktop the automatic choice
  // would open a window in the middle of the test run.
  const char* display = std::getenv("WABRIN_DISPLAY");
  ScopedEnv no_view{{"WABRIN_DISPLAY", display != nullptr ? display : "none"}};
  // The body is wrapped so that a start is noticed even when the test passes none.
  const platform::Program program = [&](console::Host& host, video::Bios& bios) {
    ran = true;
    return body ? body(host, bios) : 0;
  };
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = platform::launch({.name = "wabrin", .summary = "Plots a sine wave."},
                                      static_cast<int>(argv.size()), argv.data(), program);
  // Both captures are collected on every call, because GoogleTest allows one capture of a stream
  // at a time and the next launch would fail. A braced list is evaluated from left to right.
  Launched result{status, testing::internal::GetCapturedStdout(),
                  testing::internal::GetCapturedStderr(), ran};
  return result;
}

TEST(Launch, HelpAndVersion) {
  const Launched help = run_launch({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_FALSE(help.ran);
  for (const char* setting :
       {"WABRIN_DISPLAY", "WABRIN_SNAPSHOTS", "WABRIN_TRACE", "WABRIN_TERMINAL", "COMSPEC"})
    EXPECT_NE(help.out.find(setting), std::string::npos) << setting;
  // A reverse search limited to position 0 can match just at the start, so this checks a prefix.
  EXPECT_EQ(help.out.rfind("usage: wabrin [--help | --version]\nPlots a sine wave.\n", 0), 0u);

  const Launched version = run_launch({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "wabrin " + std::string(wabrin::kVersion) + "\n");
  EXPECT_FALSE(version.ran);
}

TEST(Launch, AnyOtherArgumentIsAUsageError) {
  // An empty argument still counts as one, and --help is accepted only when it stands alone.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-x"}, {"file.dat"}, {"--help", "more"}, {""}, {std::string("\xff\x01", 2)}}) {
    SCOPED_TRACE(args.front());
    const Launched r = run_launch(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(r.ran);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("usage: wabrin"), std::string::npos) << r.err;
  }
}

TEST(Launch, BadSettingsEndWithStatus2BeforeTheProgramStarts) {
  const test_support::ScratchDir dir("launch-bad");
  std::ofstream(dir / "plain-file") << "x";
  const std::string file = (dir / "plain-file").string();
  // The parent folders are missing, so the trace file cannot be created.
  const std::string missing = (dir / "no" / "such" / "trace").string();
  struct Row {
    const char* name;
    const char* value;
    const char* message;
  };
  const Row rows[] = {
      {.name = "WABRIN_SNAPSHOTS", .value = file.c_str(), .message = "WABRIN_SNAPSHOTS"},
      {.name = "WABRIN_TRACE", .value = missing.c_str(), .message = "WABRIN_TRACE"},
      {.name = "WABRIN_DISPLAY", .value = "no-such-view", .message = "WABRIN_DISPLAY"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // All three settings are removed first and the last entry then sets the one under test, so the
    // refusal can come from that setting alone. For the other rows run_launch fills in the view
    // none.
    ScopedEnv env{{"WABRIN_SNAPSHOTS", nullptr},
                  {"WABRIN_TRACE", nullptr},
                  {"WABRIN_DISPLAY", nullptr},
                  {r.name, r.value}};
    const Launched result = run_launch({});
    EXPECT_EQ(result.status, 2);
    EXPECT_FALSE(result.ran);
    EXPECT_EQ(result.err.rfind("wabrin: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(r.message), std::string::npos) << result.err;
  }
}

TEST(Launch, RunsTheProgramOnTheScreenWithSnapshotsAndTrace) {
  const test_support::ScratchDir dir("launch-run");
  const std::string snapshots = (dir / "shots").string();  // created by the launcher
  const std::string trace = (dir / "trace.txt").string();
  ScopedEnv env{{"WABRIN_SNAPSHOTS", snapshots.c_str()},
                {"WABRIN_TRACE", trace.c_str()},
                {"WABRIN_DISPLAY", "none"}};
  // Two graphs give two snapshot pairs with no pause: SETTXT ends the first, and the second is
  // still shown when the program returns.
  const Launched r = run_launch({}, [](console::Host&, video::Bios& bios) {
    Video video(bios);
    video.SETGRF();
    video.DRLINE(1, 1, 3, 1);
    video.SETTXT();
    video.SETGRF();
    video.DRLINE(5, 5, 5, 6);  // still on the screen when the program ends
    return 3;
  });
  EXPECT_EQ(r.status, 3) << "the program's own status is returned";
  EXPECT_TRUE(r.ran);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(trace),
            "mode 6\ndot 1 1\ndot 2 1\ndot 3 1\nmode 2\nmode 6\ndot 5 5\ndot 5 6\n");
  EXPECT_TRUE(fs::exists(fs::path(snapshots) / "screen-0001.png"));
  EXPECT_TRUE(fs::exists(fs::path(snapshots) / "screen-0002.txt")) << "the graph left at exit";
  EXPECT_FALSE(fs::exists(fs::path(snapshots) / "screen-0003.png"));

  // The test's standard output is a pipe, not the console: the DOS output
  // goes there and the screen's cursor stays.
  const Launched edge = run_launch({}, [](console::Host& host, video::Bios& bios) {
    Video video(bios);
    video.SETGRF();
    video.SETCUR(79, 0);
    const char* text = "QR";
    video.WRSTR(text, 2);
    host.write(console::Stream::output, " ");
    const video::Cursor at = bios.read_cursor();
    // The cursor is packed into the status as row * 100 + column, so 79 means row 0, column 79.
    // The launcher returns a plain int here, so larger values would not be cut to a byte as a
    // process status is.
    return at.row * 100 + at.column;
  });
  EXPECT_EQ(edge.out, "\r\n\r\n ");
  EXPECT_EQ(edge.status, 79);
}

TEST(Launch, AnEscapingFailureIsReportedNotLost) {
  ScopedEnv env{{"WABRIN_SNAPSHOTS", nullptr}, {"WABRIN_TRACE", nullptr}, {"WABRIN_DISPLAY", ""}};
  // The return type is spelled out because a lambda that only throws would be taken to return void
  // and would not fit Program.
  const Launched r = run_launch({}, [](console::Host&, video::Bios&) -> int {
    throw std::runtime_error("out of something");
  });
  // The exception ends inside the launcher and becomes a status and one line on standard error,
  // made of the program name and the exception's own text.
  EXPECT_EQ(r.status, 70);
  EXPECT_EQ(r.err, "wabrin: internal failure: out of something\n");
}

}  // namespace
