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

std::vector<std::string> render_cells(const Frame& frame, CellStyle style, CellArea area) {
  const int width = std::clamp(area.columns, 1, kMaxColumns);
  const int height = std::clamp(area.rows, 1, kMaxRows);
  const DotShape shape = dot_shape(style);
  const int dots_across = width * shape.across;
  const int dots_down = height * shape.down;

  // A cell that shows a character: its code, else -1 for dots.
  std::vector<int> shown(static_cast<std::size_t>(width * height), -1);
  for (int r = 0; r < kRows; ++r) {
    const int term_row = r * height / kRows;
    for (int c = 0; c < kColumns;) {
      if (!holds_character(frame.cells[static_cast<std::size_t>(r * kColumns + c)])) {
        ++c;
        continue;
      }
      // A run of characters stays one word at the place its first cell
      // maps to, whatever the scale.
      int term_column = c * width / kColumns;
      for (;
           c < kColumns && holds_character(frame.cells[static_cast<std::size_t>(r * kColumns + c)]);
           ++c, ++term_column) {
        if (term_column < width)
          shown[static_cast<std::size_t>(term_row * width + term_column)] =
              frame.cells[static_cast<std::size_t>(r * kColumns + c)];
      }
    }
  }

  // The glyphs of written characters are shown as characters, not as dots.
  auto lit = [&frame](int x, int y) {
    const u8 code = frame.cells[static_cast<std::size_t>((y / kCellPx) * kColumns + x / kCellPx)];
    return !holds_character(code) && frame.pixels[static_cast<std::size_t>(y * kWidthPx + x)] != 0;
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
        const Span ys = dot_span(tr * shape.down + dy, dots_down, kHeightPx);
        for (int dx = 0; dx < shape.across; ++dx) {
          const Span xs = dot_span(tc * shape.across + dx, dots_across, kWidthPx);
          bool any = false;
          for (int y = ys.first; y < ys.last && !any; ++y)
            for (int x = xs.first; x < xs.last && !any; ++x) any = lit(x, y);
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
  const int column = std::min<int>(frame.cursor_column, kColumns - 1);
  const int row = std::min<int>(frame.cursor_row, kRows - 1);
  return {column * width / kColumns, row * height / kRows};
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
