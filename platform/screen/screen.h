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
#include <span>
#include <string_view>
#include <vector>

#include "common/types.h"
#include "platform/output_sink.h"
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
  mode_change,   // just before a mode set: the picture about to be cleared, still whole
  mode_entered,  // just after a mode set: the cleared screen in the new mode
  before_read,   // the program is about to block on a console read
  exit,          // program end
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
  // Counts the requests that changed the picture, the cells or the cursor,
  // so a presenter can tell whether anything happened since it last looked.
  common::u64 serial = 0;

  bool graphics() const { return mode == video::kModeGraphics; }
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual void present(const Frame& frame, SyncReason reason) = 0;
};

// The emulated display.
//
// Mode: starts at 0 (whatever the program was started in), shown like text
// mode. A mode set, to any number, clears pixels and cells and homes the
// cursor; only mode 6 is graphics.
//
// Dots: written into the picture only in graphics mode; in text mode there
// is no pixel plane to write to, so they are dropped. A batch is colour 1,
// plain write. Dots outside 640 x 200 are dropped. In graphics mode the
// picture is offered as the dot plane, so lines set their dots straight
// into it; a caller that must see every dot (the trace) wraps the screen.
//
// Characters: drawn with the project's font into the cell at the cursor,
// replacing its 64 pixels (in text mode too, so every mode has a picture),
// and logged in `cells`. A cursor outside 80 x 25 is kept and read back as
// set, but nothing is drawn or logged there.
//
// Teletype (console output shown on the screen):
//   CR          column 0
//   LF          next row; on row 24 (or an off-screen row) the screen scrolls
//               up one text row (8 pixel rows) and the cursor lands on row 24
//   BS          one column left, nothing erased, not past column 0
//   TAB         blanks up to the next column that is a multiple of 8
//   BEL         nothing (there is no speaker)
//   any other   drawn at the cursor like a character (controls and bytes
//               above 126 as the placeholder glyph); the cursor advances,
//               wrapping to column 0 of the next row after column 79
class Screen final : public video::Bios {
 public:
  Screen() = default;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  void set_mode(u8 mode) override;
  void write_dots(std::span<const video::Dot> dots) override;
  void set_cursor(u8 row, u8 column) override;
  video::Cursor read_cursor() override;
  void write_char(u8 code, u8 attribute) override;
  void dos_output(u8 code) override;

  const Frame& frame() const { return frame_; }

  // Presenters are not owned and must outlive their use by the screen.
  void add_presenter(Presenter* presenter);
  void remove_presenter(Presenter* presenter);
  // Hands the frame to every presenter.
  void sync(SyncReason reason);

  // Where the DOS character output goes (the process's standard output);
  // unset, it goes nowhere.
  void set_stdout(OutputSink* sink) { stdout_ = sink; }
  // The console's echo on the screen.
  OutputSink& teletype() { return teletype_; }

 private:
  class Teletype final : public OutputSink {
   public:
    explicit Teletype(Screen& screen) : screen_(screen) {}
    void put(std::string_view bytes) override;

   private:
    Screen& screen_;
  };

  // Lines may set their dots straight into the picture only in graphics
  // mode: the text screen has no pixel plane.
  void update_plane();
  void draw_char(u8 code, bool exclusive_or);
  void teletype_byte(u8 code);
  void line_feed();

  Frame frame_;
  std::vector<Presenter*> presenters_;
  OutputSink* stdout_ = nullptr;
  Teletype teletype_{*this};
};

}  // namespace platform
