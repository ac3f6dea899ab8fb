#include "platform/present/term_cells.h"

#include <algorithm>
#include <array>

namespace platform::present {
namespace {

// Beyond one dot per pixel a bigger area shows nothing more.
constexpr int kMaxColumns = 320;
constexpr int kMaxRows = 100;

struct DotShape {
  int across;  // dots per cell, left to right
  int down;    // dots per cell, top to bottom
};

DotShape dot_shape(CellStyle style) {
  switch (style) {
    case CellStyle::braille: return {2, 4};
    case CellStyle::blocks: return {2, 2};
    case CellStyle::ascii: return {1, 2};
  }
  return {1, 2};
}

void put_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Dot bits of a cell, row-major from the top-left (bit across + down * width).
void put_dots(std::string& out, CellStyle style, unsigned bits) {
  switch (style) {
    case CellStyle::braille: {
      if (bits == 0) {
        out += ' ';
        return;
      }
      // Braille numbers its dots down the left column (1, 2, 3, 7) and then
      // down the right one (4, 5, 6, 8).
      static constexpr std::array<unsigned, 8> kWeight{0x01, 0x08, 0x02, 0x10,
                                                       0x04, 0x20, 0x40, 0x80};
      unsigned pattern = 0;
      for (std::size_t i = 0; i < 8; ++i)
        if ((bits >> i) & 1U) pattern |= kWeight[i];
      put_utf8(out, char32_t{0x2800} + pattern);
      return;
    }
    case CellStyle::blocks: {
      // Index: top-left 1, top-right 2, bottom-left 4, bottom-right 8.
      static constexpr std::array<char32_t, 16> kQuadrant{
          U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
          U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588'};
      put_utf8(out, kQuadrant[bits & 15U]);
      return;
    }
    case CellStyle::ascii: {
      static constexpr std::array<char, 4> kHalf{' ', '\'', '.', ':'};
      out += kHalf[bits & 3U];
      return;
    }
  }
}

// A character written on the screen, as the terminal may show it.
bool holds_character(u8 code) { return code != 0 && code != ' '; }
char shown_character(u8 code) { return code >= 32 && code <= 126 ? static_cast<char>(code) : '?'; }

// Pixel span [first, last) covered by dot i of n across a length of `size`
// pixels; never empty, so no dot is blind.
struct Span {
  int first;
  int last;
};
Span dot_span(int i, int n, int size) {
  const int first = i * size / n;
  const int last = std::max(first + 1, (i + 1) * size / n);
  return {first, std::min(last, size)};
}

}  // namespace

CellArea fit_cells(int columns, int rows) {
  if (columns <= 0 || rows <= 0) return {};
  columns = std::min(columns, kMaxColumns);
  rows = std::min(rows, kMaxRows);
  // Keep the 80:25 shape: the limiting side is whichever is shorter in that
  // ratio (columns * 25 against rows * 80).
  if (columns * kRows <= rows * kColumns) return {columns, std::max(1, columns * kRows / kColumns)};
  return {std::max(1, rows * kColumns / kRows), rows};
}

namespace {

// The rows of the screen as the area shows them: `kept` text rows, row
// `left_out` (if any) taken out and the rows below it moved up by one.
struct RowMap {
  int left_out = -1;
  int kept = kRows;

  explicit RowMap(const CellArea& area) {
    if (area.left_out_row >= 0 && area.left_out_row < kRows) {
      left_out = area.left_out_row;
      kept = kRows - 1;
    }
  }
  // The place of text row r among the kept rows (the left-out row takes
  // the place of the row below it).
  int kept_row(int r) const { return left_out >= 0 && r > left_out ? r - 1 : r; }
  int height_px() const { return kept * kCellPx; }
  // The screen's pixel row for pixel row y of the kept rows.
  int screen_y(int y) const { return left_out >= 0 && y >= left_out * kCellPx ? y + kCellPx : y; }
};

bool row_holds_character(const Frame& frame, int r) {
  for (int c = 0; c < kColumns; ++c)
    if (holds_character(frame.cells[static_cast<std::size_t>(r * kColumns + c)])) return true;
  return false;
}

int lit_pixels_in_row(const Frame& frame, int r) {
  int lit = 0;
  const auto first = frame.pixels.begin() + r * kCellPx * kWidthPx;
  for (auto p = first; p != first + kCellPx * kWidthPx; ++p) lit += *p != 0 ? 1 : 0;
  return lit;
}

}  // namespace

CellArea fit_frame(const Frame& frame, int columns, int rows) {
  constexpr int kShortRows = kRows - 1;
  if (columns < kColumns || rows != kShortRows) return fit_cells(columns, rows);
  // Row 23 is the empty one between the tick values and the X label.
  constexpr int kUsualGap = 23;
  int chosen = -1;
  int fewest = 0;
  // Row 23 first, then the others from the bottom up.
  std::array<int, kRows> order{};
  order[0] = kUsualGap;
  for (int i = 1, r = kRows - 1; i < kRows; --r)
    if (r != kUsualGap) order[static_cast<std::size_t>(i++)] = r;
  for (const int r : order) {
    if (row_holds_character(frame, r)) continue;
    const int lit = lit_pixels_in_row(frame, r);
    if (chosen < 0 || lit < fewest) {
      chosen = r;
      fewest = lit;
    }
    if (lit == 0) break;
  }
  if (chosen < 0) return fit_cells(columns, rows);
  return {.columns = kColumns, .rows = kShortRows, .left_out_row = chosen};
}

std::vector<std::string> render_cells(const Frame& frame, CellStyle style, CellArea area) {
  const int width = std::clamp(area.columns, 1, kMaxColumns);
  const int height = std::clamp(area.rows, 1, kMaxRows);
  const RowMap rows(area);
  const DotShape shape = dot_shape(style);
  const int dots_across = width * shape.across;
  const int dots_down = height * shape.down;

  // A terminal cell that shows a character: its code, else -1 for dots.
  std::vector<int> shown(static_cast<std::size_t>(width * height), -1);
  // The screen's text cells whose characters are shown as characters.
  std::array<bool, kColumns * kRows> as_text{};
  const auto code_at = [&frame](int r, int c) {
    return frame.cells[static_cast<std::size_t>(r * kColumns + c)];
  };
  for (int r = 0; r < kRows; ++r) {
    if (r == rows.left_out) continue;
    const int term_row = rows.kept_row(r) * height / rows.kept;
    int* const line = shown.data() + term_row * width;
    for (int c = 0; c < kColumns;) {
      if (!holds_character(code_at(r, c))) {
        ++c;
        continue;
      }
      int end = c;
      while (end < kColumns && holds_character(code_at(r, end))) ++end;
      // A run of characters stays one word at the place its first cell
      // maps to, whatever the scale, if it fits there whole with a free
      // cell on either side.
      const int first = c * width / kColumns;
      const int length = end - c;
      bool fits = first + length <= width;
      for (int k = std::max(first - 1, 0); fits && k <= std::min(first + length, width - 1); ++k)
        fits = line[k] < 0;
      if (fits) {
        for (int k = 0; k < length; ++k) {
          line[first + k] = code_at(r, c + k);
          as_text[static_cast<std::size_t>(r * kColumns + c + k)] = true;
        }
      }
      c = end;
    }
  }

  // The glyphs of characters shown as characters are not drawn as dots.
  auto lit = [&frame, &as_text](int x, int y) {
    return !as_text[static_cast<std::size_t>((y / kCellPx) * kColumns + x / kCellPx)] &&
           frame.pixels[static_cast<std::size_t>(y * kWidthPx + x)] != 0;
  };

  std::vector<std::string> lines(static_cast<std::size_t>(height));
  for (int tr = 0; tr < height; ++tr) {
    std::string& line = lines[static_cast<std::size_t>(tr)];
    line.reserve(static_cast<std::size_t>(width) * 3);
    for (int tc = 0; tc < width; ++tc) {
      const int code = shown[static_cast<std::size_t>(tr * width + tc)];
      if (code >= 0) {
        line += shown_character(static_cast<u8>(code));
        continue;
      }
      unsigned bits = 0;
      for (int dy = 0; dy < shape.down; ++dy) {
        const Span ys = dot_span(tr * shape.down + dy, dots_down, rows.height_px());
        for (int dx = 0; dx < shape.across; ++dx) {
          const Span xs = dot_span(tc * shape.across + dx, dots_across, kWidthPx);
          bool any = false;
          for (int y = ys.first; y < ys.last && !any; ++y)
            for (int x = xs.first; x < xs.last && !any; ++x) any = lit(x, rows.screen_y(y));
          if (any) bits |= 1U << static_cast<unsigned>(dy * shape.across + dx);
        }
      }
      put_dots(line, style, bits);
    }
  }
  return lines;
}

CellPosition map_cursor(const Frame& frame, CellArea area) {
  const int width = std::clamp(area.columns, 1, kMaxColumns);
  const int height = std::clamp(area.rows, 1, kMaxRows);
  const RowMap rows(area);
  const int column = std::min<int>(frame.cursor_column, kColumns - 1);
  const int row =
      std::min(rows.kept_row(std::min<int>(frame.cursor_row, kRows - 1)), rows.kept - 1);
  return {column * width / kColumns, row * height / rows.kept};
}

std::string encode_cells(const Frame& frame, CellStyle style, CellArea area) {
  const std::vector<std::string> lines = render_cells(frame, style, area);
  std::string out = "\x1b[?25l";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Erase before writing: erasing after a full-width line would also
    // take its last cell, where the cursor waits to wrap.
    out += "\x1b[" + std::to_string(i + 1) + ";1H\x1b[2K";
    out += lines[i];
  }
  const CellPosition cursor = map_cursor(frame, area);
  out += "\x1b[" + std::to_string(cursor.row + 1) + ";" + std::to_string(cursor.column + 1) + "H";
  out += "\x1b[?25h";
  return out;
}

}  // namespace platform::present
