#include "platform/screen/screen.h"

#include <algorithm>
#include <array>

#include "platform/font/font.h"

namespace platform {
namespace {

constexpr u8 kLastColumn = kColumns - 1;
constexpr u8 kLastRow = kRows - 1;
static_assert(kWidthPx == video::kPlaneWidth && kHeightPx == 200,
              "the picture is the plane lines write into");
constexpr std::size_t kTextRowPx = static_cast<std::size_t>(kCellPx) * kWidthPx;

// One glyph row (a byte, leftmost pixel in bit 7) spread over the eight
// one-byte pixels it covers. A label is drawn a row of eight at a time:
// a plot can write millions of them (every tick of a fine step).
constexpr std::size_t kCell = static_cast<std::size_t>(kCellPx);
using PixelRow = std::array<u8, kCell>;
constexpr std::array<PixelRow, 256> kSpread = [] {
  std::array<PixelRow, 256> table{};
  for (std::size_t bits = 0; bits < 256; ++bits)
    for (std::size_t x = 0; x < kCell; ++x)
      table[bits][x] = static_cast<u8>((bits >> (kCell - 1 - x)) & 1);
  return table;
}();

}  // namespace

void Screen::add_presenter(Presenter* presenter) {
  if (presenter != nullptr) presenters_.push_back(presenter);
}

void Screen::remove_presenter(Presenter* presenter) { std::erase(presenters_, presenter); }

void Screen::sync(SyncReason reason) {
  for (Presenter* p : presenters_) p->present(frame_, reason);
}

void Screen::set_mode(u8 mode) {
  sync(SyncReason::mode_change);
  frame_.mode = mode;
  update_plane();
  frame_.pixels.fill(0);
  frame_.cells.fill(0);
  frame_.cursor_row = 0;
  frame_.cursor_column = 0;
  ++frame_.serial;
  sync(SyncReason::mode_entered);
}

void Screen::update_plane() {
  if (frame_.graphics())
    offer_plane(video::DotPlane{.pixels = frame_.pixels.data(), .changes = &frame_.serial});
  else
    offer_plane(video::DotPlane{});
}

void Screen::write_dots(std::span<const video::Dot> dots) {
  if (!frame_.graphics()) return;
  u8* const pixels = frame_.pixels.data();
  for (const video::Dot& d : dots) {
    if (d.x < kWidthPx && d.y < kHeightPx)
      pixels[static_cast<std::size_t>(d.y) * kWidthPx + d.x] = 1;
  }
  ++frame_.serial;
}

void Screen::set_cursor(u8 row, u8 column) {
  frame_.cursor_row = row;
  frame_.cursor_column = column;
  ++frame_.serial;
}

video::Cursor Screen::read_cursor() {
  return video::Cursor{frame_.cursor_row, frame_.cursor_column};
}

void Screen::write_char(u8 code, u8 attribute) {
  // Bit 7 asks for exclusive or on the graphics screen; the text screen has
  // no such form and always replaces.
  draw_char(code, frame_.graphics() && (attribute & 0x80) != 0);
}

void Screen::dos_output(u8 code) {
  if (stdout_ != nullptr) {
    const char byte = static_cast<char>(code);
    stdout_->put(std::string_view(&byte, 1));
  }
}

void Screen::draw_char(u8 code, bool exclusive_or) {
  const std::size_t row = frame_.cursor_row;
  const std::size_t column = frame_.cursor_column;
  if (row > kLastRow || column > kLastColumn) return;
  frame_.cells[row * kColumns + column] = code;
  const font::Glyph& g = font::glyph(code);
  u8* cell = frame_.pixels.data() + row * kTextRowPx + column * kCellPx;
  for (std::size_t y = 0; y < kCellPx; ++y) {
    u8* line = cell + y * kWidthPx;
    const PixelRow& bits = kSpread[g[y]];
    if (exclusive_or) {
      for (std::size_t x = 0; x < kCell; ++x) line[x] = static_cast<u8>(line[x] ^ bits[x]);
    } else {
      std::copy(bits.begin(), bits.end(), line);
    }
  }
  ++frame_.serial;
}

void Screen::line_feed() {
  if (frame_.cursor_row < kLastRow) {
    ++frame_.cursor_row;
    return;
  }
  // Scroll one text row: 8 pixel rows in graphics mode, one character row of
  // the cell log in every mode.
  auto& px = frame_.pixels;
  std::copy(px.begin() + kTextRowPx, px.end(), px.begin());
  std::fill(px.end() - kTextRowPx, px.end(), u8{0});
  auto& cells = frame_.cells;
  std::copy(cells.begin() + kColumns, cells.end(), cells.begin());
  std::fill(cells.end() - kColumns, cells.end(), u8{0});
  frame_.cursor_row = kLastRow;
}

void Screen::teletype_byte(u8 code) {
  switch (code) {
    case 7: return;  // BEL
    case 8:          // BS
      if (frame_.cursor_column > 0) --frame_.cursor_column;
      return;
    case 9:  // TAB; every blank advances or wraps to column 0, so this ends
      do teletype_byte(' ');
      while (frame_.cursor_column % 8 != 0);
      return;
    case 10: line_feed(); return;
    case 13: frame_.cursor_column = 0; return;
    default: break;
  }
  draw_char(code, false);
  if (frame_.cursor_column >= kLastColumn) {
    frame_.cursor_column = 0;
    line_feed();
  } else {
    ++frame_.cursor_column;
  }
}

void Screen::Teletype::put(std::string_view bytes) {
  for (const char c : bytes) screen_.teletype_byte(static_cast<u8>(c));
  ++screen_.frame_.serial;
}

}  // namespace platform
