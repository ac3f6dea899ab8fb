/*
 * Records each display request as a short text line in memory, then forwards the request unchanged
 * to the wrapped display. Recording starts once open has stored a descriptor; before that only the
 * forwarding happens. The recording methods call reserve_room before they append, so a line is not
 * split between two flushes, and flush hands the whole buffer to the descriptor and empties it.
 */
#include "platform/present/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/escape.h"
#include "platform/host/write_all.h"

namespace platform {
namespace {

// Flush when this much is pending. The longest line, "setcur 255 255\n",
// is 15 bytes; room for 16 is kept.
constexpr std::size_t kBufferBytes = 1 << 16;
constexpr std::size_t kLongestLine = 16;

}  // namespace

bool Trace::open(const std::string& path, std::string& error) {
  // Opened without waiting: a FIFO that no program reads would otherwise
  // hold the program before its first prompt, with no word said. Writes
  // wait again afterwards, so a slow reader slows the program down rather
  // than losing lines.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    const std::string shown = "'" + common::escaped(path) + "'";
    error = errno == ENXIO ? "no program is reading the FIFO " + shown
                           : "cannot write the trace file " + shown + ": " + std::strerror(errno);
    return false;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fd_ = fd;
  path_ = path;
  buffer_.reserve(kBufferBytes + kLongestLine);
  return true;
}

Trace::~Trace() {
  flush();
  if (fd_ >= 0) ::close(fd_);
}

void Trace::reserve_room() {
  // With 65520 bytes pending one more line still fits, as 65520 + 16 is exactly 65536; from 65521
  // on the buffer is written out first.
  if (buffer_.size() + kLongestLine > kBufferBytes) flush();
}

void Trace::put_number(unsigned v) {
  char digits[8];
  int n = 0;
  // Digits come out lowest first, so 205 is stored as 5, 0, 2 and then read backwards. The body
  // runs once even for 0, which gives "0".
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) buffer_.push_back(digits[--n]);
}

void Trace::put_hex(u8 v) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  buffer_.push_back(kHex[v >> 4]);
  buffer_.push_back(kHex[v & 15]);
}

void Trace::set_mode(u8 mode) {
  if (fd_ >= 0) {
    reserve_room();
    buffer_ += "mode ";
    put_number(mode);
    buffer_.push_back('\n');
  }
  display_.set_mode(mode);
}

void Trace::write_dots(std::span<const video::Dot> dots) {
  if (fd_ >= 0) {
    for (const video::Dot& d : dots) {
      // Checked for each dot, since one batch can be larger than the whole buffer.
      reserve_room();
      buffer_ += "dot ";
      put_number(d.x);
      buffer_.push_back(' ');
      put_number(d.y);
      buffer_.push_back('\n');
    }
  }
  display_.write_dots(dots);
}

void Trace::set_cursor(u8 row, u8 column) {
  if (fd_ >= 0) {
    reserve_room();
    buffer_ += "setcur ";
    put_number(column);
    buffer_.push_back(' ');
    put_number(row);
    buffer_.push_back('\n');
  }
  display_.set_cursor(row, column);
}

video::Cursor Trace::read_cursor() {
  if (fd_ >= 0) {
    reserve_room();
    buffer_ += "getcur\n";
  }
  return display_.read_cursor();
}

void Trace::write_char(u8 code, u8 attribute) {
  if (fd_ >= 0) {
    reserve_room();
    // The attribute is not recorded, so a replacing and an exclusive-or write of one character
    // give the same line.
    buffer_ += "char ";
    put_hex(code);
    buffer_.push_back('\n');
  }
  display_.write_char(code, attribute);
}

void Trace::dos_output(u8 code) {
  if (fd_ >= 0) {
    reserve_room();
    buffer_ += "out ";
    put_hex(code);
    buffer_.push_back('\n');
  }
  display_.dos_output(code);
}

void Trace::present(const Frame& /*frame*/, SyncReason reason) {
  if (reason == SyncReason::before_read || reason == SyncReason::exit) flush();
}

void Trace::flush() {
  if (fd_ < 0 || buffer_.empty()) {
    buffer_.clear();
    return;
  }
  // After the first failure nothing more is written, so the first message stays; the buffer is
  // still emptied below, which keeps its size bounded.
  if (error_.empty()) {
    if (const int failed = write_all(fd_, buffer_))
      error_ = "writing the trace file '" + common::escaped(path_) +
               "' failed: " + std::strerror(failed);
  }
  buffer_.clear();
}

}  // namespace platform
