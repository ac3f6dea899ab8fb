#pragma once
// The video primitives: display modes, line drawing with end points held to
// the screen's right and bottom edges, the text cursor, and horizontal and
// vertical strings and unsigned integers written at it. They keep no state
// of their own; the mode, the dots and the cursor are the display's.
// Arguments are taken by reference and only read, like every routine of the
// system.

#include <cstddef>

#include "common/types.h"
#include "video/bios.h"

namespace video {

enum class KeepZeros : i32 { no = 0, yes = 1 };

class Video {
 public:
  explicit Video(Bios& bios) : bios_(bios) {}

  void SETGRF();
  void SETTXT();
  void DRLINE(const i32& X1, const i32& Y1, const i32& X2, const i32& Y2);
  // The lines from point 0 to 1, 1 to 2, ... up to point `lines` of xs and
  // ys, each exactly as DRLINE draws it, without a call per line.
  void draw_lines(const i32* xs, const i32* ys, std::size_t lines);

  void SETCUR(const i32& column, const i32& row);
  // `text` is an address variable: it holds the address of the first of
  // `count` characters. No terminator; trailing blanks are written.
  void WRSTR(const char* const& text, const i32& count);
  void WRVSTR(const char* const& text, const i32& count);
  // Writes the low 16 bits of `value`, unsigned, in decimal.
  void WRINT(const i32& value, const KeepZeros& flag);

 private:
  void WRCHR(u8 c);
  void WRVCHR(u8 c);
  void DIGCHR(i32 digit);

  Bios& bios_;
};

}  // namespace video
