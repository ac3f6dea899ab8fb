#pragma once
// The request trace: one line per platform request, in order, written to a
// file through a large buffer, so a plot of a million points costs a few
// writes rather than a million. The lines are
//   mode N      set video mode
//   dot X Y     write dot (X column, Y row)
//   setcur C R  set cursor (column first)
//   getcur      read cursor
//   char HH     write character at the cursor (hex code)
//   out HH      DOS character output (hex code)
// Write failures are remembered, not reported mid-run: the program's own
// output must not be interleaved with ours; the launcher reports them at
// the end.

#include <span>
#include <string>
#include <string_view>

#include "common/types.h"
#include "video/bios.h"

namespace platform {

class Trace {
 public:
  // Opens (creates or truncates) `path`; false and a message in `error` when
  // it cannot be opened for writing.
  bool open(const std::string& path, std::string& error);
  ~Trace();

  void mode(common::u8 mode);
  void dot(common::u16 x, common::u16 y);
  void dots(std::span<const video::Dot> dots);
  void setcur(common::u8 column, common::u8 row);
  void getcur();
  void chr(common::u8 code);
  void out(common::u8 code);

  // Writes the buffer out; harmless when nothing is pending or not open.
  void flush();
  // The first write failure, or "" when all went well.
  const std::string& error() const { return error_; }

 private:
  void reserve_room();
  void put_number(unsigned v);
  void put_hex(common::u8 v);

  int fd_ = -1;
  std::string path_;
  std::string buffer_;
  std::string error_;
};

}  // namespace platform
