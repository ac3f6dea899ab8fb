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

struct Cursor {
  u8 row;
  u8 column;
};

class Bios {
 public:
  virtual ~Bios() = default;
  // INT 10h function 00h: clears the screen, cursor to row 0, column 0.
  virtual void set_mode(u8 mode) = 0;
  // INT 10h function 0Ch, plain write.
  virtual void write_dot(u16 x, u16 y, u8 colour) = 0;
  // The same, colour 1, for each dot in order.
  virtual void write_dots(std::span<const Dot> dots) = 0;
  // INT 10h functions 02h and 03h, page 0.
  virtual void set_cursor(u8 row, u8 column) = 0;
  virtual Cursor read_cursor() = 0;
  // INT 10h function 09h, page 0, count 1: draws at the cursor, does not move it.
  virtual void write_char(u8 code, u8 attribute) = 0;
  // INT 21h function 02h: one byte to standard output.
  virtual void dos_output(u8 code) = 0;
};

}  // namespace video
