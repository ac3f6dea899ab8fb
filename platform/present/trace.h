#pragma once
// The request trace: a video::Bios that writes one line per request to a
// file and hands the request on to the display it wraps, so the display
// itself never knows it is traced. The lines are
//   mode N      set video mode
//   dot X Y     write dot (X column, Y row)
//   setcur C R  set cursor (column first)
//   getcur      read cursor
//   char HH     write character at the cursor (hex code)
//   out HH      DOS character output (hex code)
// The trace offers no dot plane, so every line drawn through it arrives as
// a batch it can see; drawing straight onto the display keeps the plane.
// Lines go through a large buffer, so a plot of a million points costs a
// few writes rather than a million. As a presenter of the screen the trace
// is flushed at a read and at exit, so the file is complete whenever the
// program waits or ends.
//
// Write failures are remembered, not reported mid-run: the program's own
// output must not be interleaved with ours; the launcher reports them at
// the end.

#include <span>
#include <string>

#include "common/types.h"
#include "platform/screen/screen.h"
#include "video/bios.h"

namespace platform {

class Trace final : public video::Bios, public Presenter {
 public:
  // `display` receives every request after it is written down; it must
  // outlive the trace.
  explicit Trace(video::Bios& display) : display_(display) {}
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  ~Trace() override;

  // Opens (creates or truncates) `path`; false and a message in `error` when
  // it cannot be opened for writing. Until it is open the trace only
  // forwards.
  bool open(const std::string& path, std::string& error);

  void set_mode(u8 mode) override;
  void write_dots(std::span<const video::Dot> dots) override;
  void set_cursor(u8 row, u8 column) override;
  video::Cursor read_cursor() override;
  void write_char(u8 code, u8 attribute) override;
  void dos_output(u8 code) override;

  void present(const Frame& frame, SyncReason reason) override;

  // Writes the buffer out; harmless when nothing is pending or not open.
  void flush();
  // The first write failure, or "" when all went well.
  const std::string& error() const { return error_; }

 private:
  void reserve_room();
  void put_number(unsigned v);
  void put_hex(u8 v);

  video::Bios& display_;
  int fd_ = -1;
  std::string path_;
  std::string buffer_;
  std::string error_;
};

}  // namespace platform
