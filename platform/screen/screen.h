#pragma once
// The emulated PC display: a 640 x 200 one-bit picture for graphics mode 6,
// an 80 x 25 log of the characters written into each text cell, the mode and
// the single text cursor of page 0. It implements the five video services
// and the DOS character output, and acts as a teletype for console output
// (CR, LF with scrolling at the bottom, printable characters at the cursor).
//
// Presenters never hear about single dots. The screen marks sync points (a
// mode change, the program about to block on a console read, program exit)
// and hands each presenter a const Frame there.

#include <array>
#include <string_view>
#include <vector>

#include "common/types.h"
#include "video/bios.h"

namespace platform {

using common::u16;
using common::u8;

inline constexpr int kWidthPx = 640;
inline constexpr int kHeightPx = 200;
inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;
inline constexpr int kCellPx = 8;

enum class SyncReason {
  mode_change,  // called just before the mode changes (the old picture is complete)
  before_read,  // the program is about to block on a console read
  exit,         // program end
};

// A plain picture of the display handed to presenters.
struct Frame {
  u8 mode = 0;  // 2 text, 6 graphics; 0 until the first mode set
  // One byte per pixel, 0 or 1, row-major: pixels[y * kWidthPx + x].
  std::array<u8, kWidthPx * kHeightPx> pixels{};
  // The character code last written into each cell since the last mode set
  // (text primitives or teletype), 0 where none: cells[row * kColumns + col].
  std::array<u8, kColumns * kRows> cells{};
  u8 cursor_row = 0;
  u8 cursor_column = 0;

  bool graphics() const { return mode == video::kModeGraphics; }
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual void present(const Frame& frame, SyncReason reason) = 0;
};

// Where the DOS character output goes: the process's standard output.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void put(std::string_view bytes) = 0;
};


}  // namespace platform
