#pragma once
// The PC video services the video primitives are built on, and the DOS
// character output used for their line break. platform/screen implements
// them on an emulated 640 x 200 display; tests record them.
//
// Dots come in batches: one request per line drawn, not one virtual call per
// dot, so a curve of millions of points pays for its dots and nothing else.
// A batch means exactly the same as the same dots written one at a time.

#include <span>

#include "common/types.h"

namespace video {

using common::i32;
using common::u16;
using common::u8;

inline constexpr u8 kModeText = 2;      // 80 x 25 text
inline constexpr u8 kModeGraphics = 6;  // 640 x 200, two colours

struct Dot {
  u16 x;
  u16 y;
};

// A picture DRLINE may set its dots in directly, as a PC program writes
// video memory, when the display needs to see no single request (nothing
// traces them and the mode has a pixel plane). One byte per pixel, 640 x
// 200, row by row; a dot sets its byte to 1; `changes` goes up by one per line, as it
// would for the line's batch.
struct DotPlane {
  u8* pixels = nullptr;
  common::u64* changes = nullptr;
};

inline constexpr i32 kPlaneWidth = 640;

struct Cursor {
  u8 row;
  u8 column;
};

class Bios {
 public:
  virtual ~Bios() = default;
  // INT 10h function 00h: clears the screen, cursor to row 0, column 0.
  virtual void set_mode(u8 mode) = 0;
  // INT 10h function 0Ch, plain write in colour 1, for each dot in order.
  virtual void write_dots(std::span<const Dot> dots) = 0;
  // INT 10h functions 02h and 03h, page 0.
  virtual void set_cursor(u8 row, u8 column) = 0;
  virtual Cursor read_cursor() = 0;
  // INT 10h function 09h, page 0, count 1: draws at the cursor, does not move it.
  virtual void write_char(u8 code, u8 attribute) = 0;
  // INT 21h function 02h: one byte to standard output.
  virtual void dos_output(u8 code) = 0;

  // Not virtual, so a line asks once and pays nothing per dot. Empty unless
  // the display offers a plane; a line then skips write_dots entirely.
  const DotPlane& dot_plane() const { return plane_; }

 protected:
  // The display keeps this current: offered only while the dots of a
  // batch would mean nothing but pixels set to 1.
  void offer_plane(DotPlane plane) { plane_ = plane; }

 private:
  DotPlane plane_{};
};

}  // namespace video
