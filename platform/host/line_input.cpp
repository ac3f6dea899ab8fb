#include "platform/host/line_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

// How far ahead standard input is looked at, at most: as much as a pipe
// holds by default.
constexpr std::size_t kLookahead = 1 << 16;

void wait_readable(int fd) {
  pollfd ready{fd, POLLIN, 0};
  (void)poll(&ready, 1, -1);
}

// read(2) that goes on after a signal and waits on a descriptor someone
// else left non-blocking.
ssize_t read_some(int fd, char* to, std::size_t n) {
  while (true) {
    const ssize_t got = ::read(fd, to, n);
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return -1;
    wait_readable(fd);
  }
}

// How much of `ahead` belongs to the line being read: up to and including
// its LF, and no more than `room`.
std::size_t line_part(std::string_view ahead, std::size_t room) {
  const std::size_t lf = ahead.find('\n');
  return std::min(lf == std::string_view::npos ? ahead.size() : lf + 1, room);
}

}  // namespace

LineInput::LineInput(int fd) : fd_(fd), block_(kLookahead) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return;
  if (S_ISREG(st.st_mode)) {
    source_ = Source::file;
  } else if (S_ISFIFO(st.st_mode)) {
    source_ = Source::pipe;
  } else if (::isatty(fd) == 1) {
    source_ = Source::terminal;
  }
}

LineInput::~LineInput() { close_scratch(); }

void LineInput::release() {
  taken_ = {};
  forget_seen();
}

void LineInput::forget_seen() {
  seen_.clear();
  seen_at_ = 0;
  file_offset_ = -1;
}

void LineInput::close_scratch() {
  for (int& fd : scratch_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

ssize_t LineInput::take(std::size_t room) {
  taken_ = {};
  ssize_t got = -1;
  switch (source_) {
    case Source::file: got = take_from_file(room); break;
    case Source::pipe: got = take_from_pipe(room); break;
    case Source::terminal: got = take_from_terminal(room); break;
    case Source::other: return take_byte();
  }
  if (got != kCannotLook) return got;
  // Not what it seemed (no offset, no tee here): a byte at a time is
  // always right.
  source_ = Source::other;
  release();
  return take_byte();
}

ssize_t LineInput::take_byte() {
  const ssize_t got = read_some(fd_, block_.data(), 1);
  if (got > 0) taken_ = std::string_view(block_.data(), 1);
  return got;
}

ssize_t LineInput::take_from_file(std::size_t room) {
  if (!looked_ahead()) {
    seen_.clear();
    seen_at_ = 0;
    if (file_offset_ < 0) file_offset_ = ::lseek(fd_, 0, SEEK_CUR);
    if (file_offset_ < 0) return kCannotLook;
    ssize_t got;
    do {
      got = ::pread(fd_, block_.data(), block_.size(), file_offset_);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return got;
    seen_.assign(block_.data(), static_cast<std::size_t>(got));
  }
  const std::size_t n = line_part(std::string_view(seen_).substr(seen_at_), room);
  taken_ = std::string_view(seen_).substr(seen_at_, n);
  seen_at_ += n;
  file_offset_ += static_cast<off_t>(n);
  (void)::lseek(fd_, file_offset_, SEEK_SET);
  return static_cast<ssize_t>(n);
}

ssize_t LineInput::look_into_pipe() {
  seen_.clear();
  seen_at_ = 0;
  if (scratch_[0] < 0 && ::pipe2(scratch_, O_CLOEXEC) != 0) return kCannotLook;
  // Waits while the pipe is empty; 0 when it is empty for good (no writer).
  ssize_t copied;
  while ((copied = ::tee(fd_, scratch_[1], kLookahead, 0)) < 0) {
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return kCannotLook;
    wait_readable(fd_);
  }
  // The private pipe was empty and holds as much as any pipe, so all that
  // tee copied is there to be read at once.
  seen_.resize(static_cast<std::size_t>(copied));
  std::size_t have = 0;
  while (have < seen_.size()) {
    const ssize_t got = read_some(scratch_[0], seen_.data() + have, seen_.size() - have);
    if (got <= 0) {
      close_scratch();
      return kCannotLook;
    }
    have += static_cast<std::size_t>(got);
  }
  return copied;
}

ssize_t LineInput::take_from_pipe(std::size_t room) {
  if (!looked_ahead()) {
    const ssize_t copied = look_into_pipe();
    if (copied <= 0) return copied;
  }
  const std::string_view ahead = std::string_view(seen_).substr(seen_at_);
  const std::size_t n = line_part(ahead, room);
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = read_some(fd_, block_.data() + got, n - got);
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  taken_ = std::string_view(block_.data(), got);
  seen_at_ += got;
  // Someone else read this pipe meanwhile: what was seen is no guide.
  if (got < n || taken_ != ahead.substr(0, got)) forget_seen();
  return static_cast<ssize_t>(got);
}

ssize_t LineInput::take_from_terminal(std::size_t room) {
  termios settings{};
  if (::tcgetattr(fd_, &settings) != 0 || (settings.c_lflag & ICANON) == 0) return take_byte();
  const ssize_t got = read_some(fd_, block_.data(), std::min(room, block_.size()));
  if (got > 0) taken_ = std::string_view(block_.data(), static_cast<std::size_t>(got));
  return got;
}

}  // namespace platform
