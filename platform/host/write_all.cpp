/*
 * Pushes bytes through write(2) in a loop that drops what each call accepted, and words the
 * resulting errno for the user.
 */
#include "platform/host/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd ready{fd, POLLOUT, 0};
        if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return errno;
        continue;
      }
      return errno;
    }
    // Without this exit, a write that keeps taking nothing would loop forever.
    if (n == 0) return ENOSPC;
    // After 3 of 10 bytes, the next turn offers 7.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

std::string output_failure(int error) {
  if (error == EBADF) return "standard output: closed, nothing could be written";
  return std::string("standard output: write failed: ") + std::strerror(error);
}

}  // namespace platform
