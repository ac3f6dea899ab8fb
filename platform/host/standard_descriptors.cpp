#include "platform/host/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {
namespace {

// Which of 0-2 were found closed, one bit each; kept for the whole run.
unsigned closed_at_start = 0;

constexpr int kInternalFailure = 70;

}  // namespace

void open_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closed_at_start |= 1u << fd;
    // The lowest free descriptor is `fd` itself: the ones below it are open.
    const int null = ::open("/dev/null", O_RDWR);
    if (null == fd) continue;
    if (null < 0 || ::dup2(null, fd) != fd) std::_Exit(kInternalFailure);
    ::close(null);
  }
}

bool was_closed_at_start(int fd) {
  return fd >= 0 && fd <= 2 && (closed_at_start & (1u << fd)) != 0;
}

}  // namespace platform
