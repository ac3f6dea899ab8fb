#pragma once
// Standard input taken a line at a time and never further. The console
// reads one line, and whoever reads standard input next (a command run at
// the pause, the shell after the program, the program that called the plot
// package) must find the line after it, so no byte past the LF that ends
// the line being read is ever taken from the operating system. How that is
// done depends on what the descriptor is:
//   file      a block is looked at with pread, which leaves the offset
//             alone; the line is taken from it and the offset set just
//             after it, so the descriptor always stands where the console
//             stopped, however the program ends
//   pipe      tee copies what the pipe holds into a private pipe without
//             taking it; the LF is found in the copy and exactly the bytes
//             up to it are read: one read a line
//   terminal  in canonical mode the terminal hands over at most one line a
//             read; otherwise a byte at a time
//   other     a byte at a time (sockets, devices, a pipe where tee fails)
// What was looked at but not taken is only a guide while nobody else reads:
// release() forgets it, and must be called whenever someone else may read.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class LineInput {
 public:
  explicit LineInput(int fd);
  ~LineInput();
  LineInput(const LineInput&) = delete;
  LineInput& operator=(const LineInput&) = delete;

  // Takes bytes of the current line, at most `room`, never past its LF;
  // waits for them when none are there. Returns how many were taken (they
  // are in taken() until the next take or release), 0 at the end of input, -1 when
  // the operating system reports a failure.
  ssize_t take(std::size_t room);
  std::string_view taken() const { return taken_; }

  // Whether bytes are known to be there already, so take() will not wait.
  bool looked_ahead() const { return seen_at_ < seen_.size(); }

  // Forgets what was looked at but not taken.
  void release();

 private:
  enum class Source { file, pipe, terminal, other };
  static constexpr ssize_t kCannotLook = -2;

  ssize_t take_from_file(std::size_t room);
  ssize_t take_from_pipe(std::size_t room);
  ssize_t take_from_terminal(std::size_t room);
  ssize_t take_byte();
  ssize_t look_into_pipe();
  void forget_seen();
  void close_scratch();

  int fd_;
  Source source_ = Source::other;
  std::string seen_;  // looked at, not taken: a file's block, the copy of a pipe
  std::size_t seen_at_ = 0;
  off_t file_offset_ = -1;     // of seen_[seen_at_] in a file; -1: ask the descriptor
  int scratch_[2] = {-1, -1};  // the private pipe that tee copies into
  std::vector<char> block_;
  std::string_view taken_;
};

}  // namespace platform
