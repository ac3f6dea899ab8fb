#pragma once
// The emulated screen as terminal character cells, for terminals without
// sixel: braille (2 x 4 dots a cell), quadrant blocks (2 x 2) or plain
// ASCII (1 x 2). The picture keeps the PC's 80:25 cell shape and is fitted
// to the terminal's size. Each dot is the OR of the pixels it covers, so a
// one-pixel line survives any reduction, and text cells that hold a
// character written on the screen show that character itself.
//
// Pure functions of the frame and the size: no I/O, no state. Nothing from
// the frame reaches the terminal raw: codes outside 32..126 show as '?'.

#include <string>
#include <vector>

#include "platform/screen/screen.h"

namespace platform::present {

enum class CellStyle : u8 { braille, blocks, ascii };

// The picture's size in terminal cells, placed at the top-left corner.
struct CellArea {
  int columns = kColumns;
  int rows = kRows;
  // A text row of the screen that is not shown (-1: every row is), so the
  // other 24 stand one to a terminal row where the terminal has 24 rows.
  int left_out_row = -1;
};

// Largest 80:25 area inside a terminal of `columns` x `rows`. A size of 0
// (some containers report that) means the PC's own 80 x 25. The area never
// grows beyond one dot per pixel of the screen: 320 x 100 cells.
CellArea fit_cells(int columns, int rows);

// The area for `frame` in a terminal of `columns` x `rows`. A terminal of
// at least 80 columns and exactly 24 rows (the most common size, one short
// of the screen's 25) shows the screen unsqueezed, one text cell to a
// terminal cell, without one text row that holds no character: row 23 when
// it is empty (it is in every graph the package draws), else the empty row
// nearest the bottom, else the character-free row with the fewest lit
// pixels. A screen with a character on every row is fitted like any other
// size. Every other size gets fit_cells.
CellArea fit_frame(const Frame& frame, int columns, int rows);

// `area.rows` lines of exactly `area.columns` cells each, UTF-8, no escapes.
// A run of written characters is shown as those characters when it fits
// whole at the place its first cell maps to, with a free cell on either
// side; otherwise (a terminal smaller than the screen, where words would
// run into each other) its glyphs are drawn as dots like the rest of the
// picture, so no shown word is ever two words run together.
std::vector<std::string> render_cells(const Frame& frame, CellStyle style, CellArea area);

// The terminal cell (0-based) that shows the emulated cursor's text cell.
struct CellPosition {
  int column = 0;
  int row = 0;
};
CellPosition map_cursor(const Frame& frame, CellArea area);

// A whole redraw for the terminal: cursor hidden, every line erased and
// written at its own row, then the cursor shown at the emulated
// cursor, where the user's typing appears as on the PC.
std::string encode_cells(const Frame& frame, CellStyle style, CellArea area);

}  // namespace platform::present
