#include "tools/xyplot/source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace xyplot::detail {
namespace {

// Closes the file when the last copy of the reader goes.
struct Descriptor {
  int fd = -1;
  bool owned = false;
  ~Descriptor() {
    if (owned) ::close(fd);
  }
};

// Fills `buffer` from the start through `step(to, room, got)`, a read or a
// pread, until it is full or the input ends: the count, or -1 with `why`
// set when the first step fails. A fault after some bytes comes again with
// the next call, so those bytes are kept.
template <typename Step>
std::ptrdiff_t fill(std::span<char> buffer, std::string& why, const Step& step) {
  std::size_t got = 0;
  while (got < buffer.size()) {
    const ::ssize_t n = step(buffer.data() + got, buffer.size() - got, got);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (got != 0) break;
      why = std::strerror(errno);
      return -1;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<std::ptrdiff_t>(got);
}

}  // namespace

Opened open_input(const std::string& path, bool dash_is_standard_input) {
  Opened opened;
  auto file = std::make_shared<Descriptor>();
  if (dash_is_standard_input && path == "-") {
    file->fd = STDIN_FILENO;
  } else {
    file->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file->fd < 0) {
      opened.error = path + ": cannot open (" + std::strerror(errno) + ")";
      return opened;
    }
    file->owned = true;
  }
  // The size of a regular file bounds the number of rows; a pipe or a
  // device has none to offer.
  struct stat info {};
  const bool regular = ::fstat(file->fd, &info) == 0 && S_ISREG(info.st_mode);
  if (regular && info.st_size > 0) opened.expected_bytes = static_cast<std::size_t>(info.st_size);
  // A regular file opened here can be read at any offset, by several
  // threads at once; standard input is read in order from where it stands.
  if (regular && file->owned) {
    opened.read_at = [file](std::span<char> buffer, std::size_t offset,
                            std::string& why) -> std::ptrdiff_t {
      return fill(buffer, why, [&](char* to, std::size_t room, std::size_t got) {
        return ::pread(file->fd, to, room, static_cast<::off_t>(offset + got));
      });
    };
  }
  // The reader brings its own buffers; each call fills as much of one as
  // the input gives before its end.
  opened.read = [file](std::span<char> buffer, std::string& why) -> std::ptrdiff_t {
    return fill(buffer, why, [&](char* to, std::size_t room, std::size_t) {
      return ::read(file->fd, to, room);
    });
  };
  return opened;
}

}  // namespace xyplot::detail
