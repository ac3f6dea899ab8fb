#include "platform/present/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/escape.h"
#include "platform/host/write_all.h"

namespace platform {
namespace {

// Flush when this much is pending; the longest line is 12 bytes.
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
  if (buffer_.size() + kLongestLine > kBufferBytes) flush();
}

void Trace::put_number(unsigned v) {
  char digits[8];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) buffer_.push_back(digits[--n]);
}

void Trace::put_hex(common::u8 v) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  buffer_.push_back(kHex[v >> 4]);
  buffer_.push_back(kHex[v & 15]);
}

void Trace::mode(common::u8 mode) {
  reserve_room();
  buffer_ += "mode ";
  put_number(mode);
  buffer_.push_back('\n');
}

void Trace::dot(common::u16 x, common::u16 y) {
  reserve_room();
  buffer_ += "dot ";
  put_number(x);
  buffer_.push_back(' ');
  put_number(y);
  buffer_.push_back('\n');
}

void Trace::dots(std::span<const video::Dot> dots) {
  for (const video::Dot& d : dots) dot(d.x, d.y);
}

void Trace::setcur(common::u8 column, common::u8 row) {
  reserve_room();
  buffer_ += "setcur ";
  put_number(column);
  buffer_.push_back(' ');
  put_number(row);
  buffer_.push_back('\n');
}

void Trace::getcur() {
  reserve_room();
  buffer_ += "getcur\n";
}

void Trace::chr(common::u8 code) {
  reserve_room();
  buffer_ += "char ";
  put_hex(code);
  buffer_.push_back('\n');
}

void Trace::out(common::u8 code) {
  reserve_room();
  buffer_ += "out ";
  put_hex(code);
  buffer_.push_back('\n');
}

void Trace::flush() {
  if (fd_ < 0 || buffer_.empty()) {
    buffer_.clear();
    return;
  }
  if (error_.empty()) {
    if (const int failed = write_all(fd_, buffer_))
      error_ = "writing the trace file '" + common::escaped(path_) +
               "' failed: " + std::strerror(failed);
  }
  buffer_.clear();
}

}  // namespace platform
