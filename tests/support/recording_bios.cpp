/*
 * Each request is appended to one list before its effect is applied to a small picture of the
 * screen, so the list also keeps requests the picture ignores, such as dots outside it. The
 * history queries filter or format that list, while the pixel and cell queries read the two
 * arrays. Characters land at the cursor, which is moved by a cursor request, a mode set, or CR and
 * LF sent to a console standard output, but not by writing a character.
 */
#include "tests/support/recording_bios.h"

#include <algorithm>
#include <cstdio>

namespace test_support {

// The picture and cursor start afresh, but the request list, the batch count and the collected
// output bytes survive a mode set.
void RecordingBios::set_mode(u8 mode) {
  requests_.push_back({BiosRequest::Kind::mode, mode, 0});
  mode_ = mode;
  cursor_ = {0, 0};
  pixels_.fill(0);
  cells_.fill(0);
}

void RecordingBios::write_dots(std::span<const Dot> dots) {
  ++batches_;
  for (const Dot& d : dots) {
    requests_.push_back({BiosRequest::Kind::dot, d.x, d.y});
    // Without the bound on x, a dot at (640, 0) would get index 640 and light pixel (0, 1).
    if (d.x < kWidthPx && d.y < kHeightPx) pixels_[index(d.x, d.y)] = 1;
  }
}

void RecordingBios::set_cursor(u8 row, u8 column) {
  // The request holds the column first, the reverse of the parameter order.
  requests_.push_back({BiosRequest::Kind::setcur, column, row});
  cursor_ = {row, column};
}

Cursor RecordingBios::read_cursor() {
  requests_.push_back({BiosRequest::Kind::getcur, 0, 0});
  return cursor_;
}

// No glyphs here: the character goes into the cell log and its 64 pixels are
// cleared, which is what a glyph does to the dots under its blank part.
void RecordingBios::write_char(u8 code, u8 /*attribute*/) {
  requests_.push_back({BiosRequest::Kind::chr, code, 0});
  if (cursor_.row >= kRows || cursor_.column >= kColumns) return;
  // The cursor stays put, so a second character without a cursor move replaces this one.
  cells_[static_cast<std::size_t>(cursor_.row * kColumns + cursor_.column)] = code;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) pixels_[index(cursor_.column * 8 + x, cursor_.row * 8 + y)] = 0;
}

void RecordingBios::dos_output(u8 code) {
  requests_.push_back({BiosRequest::Kind::out, code, 0});
  stdout_.push_back(static_cast<char>(code));
  if (stdout_is_ != StdoutIs::console) return;
  if (code == 13) cursor_.column = 0;
  if (code == 10) line_feed();
}

void RecordingBios::line_feed() {
  if (cursor_.row < kRows - 1) {
    ++cursor_.row;
    return;
  }
  // A cursor set below the last row is pulled back to row 24 before the scroll.
  cursor_.row = kRows - 1;
  std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kColumns, cells_.end(), u8{0});
  // One text row is 8 x 640 = 5120 pixels. Copying forwards works on the overlapping ranges
  // because the destination starts before the source.
  std::copy(pixels_.begin() + 8 * kWidthPx, pixels_.end(), pixels_.begin());
  std::fill(pixels_.end() - 8 * kWidthPx, pixels_.end(), u8{0});
}

std::string RecordingBios::log() const {
  std::string out;
  char line[32];
  for (const BiosRequest& r : requests_) {
    switch (r.kind) {
      case BiosRequest::Kind::mode: std::snprintf(line, sizeof line, "mode %u\n", r.a); break;
      case BiosRequest::Kind::dot: std::snprintf(line, sizeof line, "dot %u %u\n", r.a, r.b); break;
      case BiosRequest::Kind::setcur:
        std::snprintf(line, sizeof line, "setcur %u %u\n", r.a, r.b);
        break;
      case BiosRequest::Kind::getcur: std::snprintf(line, sizeof line, "getcur\n"); break;
      case BiosRequest::Kind::chr: std::snprintf(line, sizeof line, "char %02X\n", r.a); break;
      case BiosRequest::Kind::out: std::snprintf(line, sizeof line, "out %02X\n", r.a); break;
    }
    out += line;
  }
  return out;
}

std::vector<Dot> RecordingBios::dots() const {
  std::vector<Dot> out;
  for (const BiosRequest& r : requests_)
    if (r.kind == BiosRequest::Kind::dot) out.push_back(Dot{r.a, r.b});
  return out;
}

std::string RecordingBios::chars() const {
  std::string out;
  for (const BiosRequest& r : requests_)
    if (r.kind == BiosRequest::Kind::chr) out.push_back(static_cast<char>(r.a));
  return out;
}

bool RecordingBios::lit(int x, int y) const {
  return x >= 0 && y >= 0 && x < kWidthPx && y < kHeightPx && pixels_[index(x, y)] != 0;
}

int RecordingBios::lit_count() const {
  return static_cast<int>(std::count(pixels_.begin(), pixels_.end(), u8{1}));
}

u8 RecordingBios::cell(int row, int column) const {
  if (row < 0 || column < 0 || row >= kRows || column >= kColumns) return 0;
  return cells_[static_cast<std::size_t>(row * kColumns + column)];
}

std::string RecordingBios::row_text(int row, int column, int length) const {
  std::string out;
  for (int c = column; c < column + length; ++c) {
    const u8 code = cell(row, c);
    // Columns past the right edge read as 0 too, so the result keeps the requested length.
    out.push_back(code == 0 ? ' ' : static_cast<char>(code));
  }
  return out;
}

std::string RecordingBios::screen_text() const {
  std::string out;
  for (int r = 0; r < kRows; ++r) out += row_text(r) + "\n";
  return out;
}

}  // namespace test_support
