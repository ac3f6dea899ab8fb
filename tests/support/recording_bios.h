#pragma once
// A video::Bios for tests: it records every request in order and keeps a
// small picture of the display (the lit pixels, the character last written
// into each text cell, the cursor and the mode), so a test can ask both
// "what was asked for" and "what is on the screen now".
//
// The DOS character output goes to `stdout_bytes()`. When the recorder is
// told that standard output is the console, CR and LF there also move the
// cursor, LF scrolling the picture up one text row at the bottom, as on the
// PC; otherwise they leave the cursor alone. Only CR and LF are interpreted:
// the video primitives send nothing else.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "video/bios.h"

namespace test_support {

using video::Cursor;
using video::Dot;
using video::u16;
using video::u8;

enum class StdoutIs { console, redirected };

struct BiosRequest {
  enum class Kind { mode, dot, setcur, getcur, chr, out };
  Kind kind;
  u16 a = 0;  // mode, x, column, character code
  u16 b = 0;  // y, row
  bool operator==(const BiosRequest&) const = default;
};

class RecordingBios final : public video::Bios {
 public:
  static constexpr int kWidthPx = 640;
  static constexpr int kHeightPx = 200;
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  explicit RecordingBios(StdoutIs stdout_is = StdoutIs::console) : stdout_is_(stdout_is) {}

  void set_mode(u8 mode) override;
  void write_dots(std::span<const Dot> dots) override;
  void set_cursor(u8 row, u8 column) override;
  Cursor read_cursor() override;
  void write_char(u8 code, u8 attribute) override;
  void dos_output(u8 code) override;

  // Every request so far, in order; a batch of dots is one `dot` per dot.
  const std::vector<BiosRequest>& requests() const { return requests_; }
  // The same, one line each, in the trace format: "mode 6", "dot 3 4",
  // "setcur 78 5" (column first), "getcur", "char 41", "out 0D".
  std::string log() const;
  // The dots written since the last clear_requests(), in order.
  std::vector<Dot> dots() const;
  // Only the `char` requests, as the characters they wrote.
  std::string chars() const;
  void clear_requests() { requests_.clear(); }
  // How many write_dots batches arrived (a DRLINE is one).
  int batches() const { return batches_; }

  const std::string& stdout_bytes() const { return stdout_; }
  u8 mode() const { return mode_; }
  Cursor cursor() const { return cursor_; }
  bool lit(int x, int y) const;
  int lit_count() const;
  // The character last written into a cell since the last mode set, 0 where none.
  u8 cell(int row, int column) const;
  // `length` cells from (row, column) to the right, blanks where none.
  std::string row_text(int row, int column = 0, int length = kColumns) const;
  // The whole 80 x 25 cell log, 25 lines of 80 characters, each ending in LF.
  std::string screen_text() const;

 private:
  void line_feed();
  static std::size_t index(int x, int y) { return static_cast<std::size_t>(y * kWidthPx + x); }

  StdoutIs stdout_is_;
  std::vector<BiosRequest> requests_;
  int batches_ = 0;
  std::string stdout_;
  u8 mode_ = 0;
  Cursor cursor_{0, 0};
  std::array<u8, kWidthPx * kHeightPx> pixels_{};
  std::array<u8, kColumns * kRows> cells_{};
};

}  // namespace test_support
