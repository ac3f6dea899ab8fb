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
};

// Largest 80:25 area inside a terminal of `columns` x `rows`. A size of 0
// (some containers report that) means the PC's own 80 x 25. The area never
// grows beyond one dot per pixel of the screen: 320 x 100 cells.
CellArea fit_cells(int columns, int rows);

// `area.rows` lines of exactly `area.columns` cells each, UTF-8, no escapes.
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
