/*
 * Builds the new content in a sibling file, path plus ".tmp", and renames it over the target only
 * after close has succeeded, so a failure at any step leaves the old target as it was.
 */
#include "platform/present/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

std::string errno_text() { return std::strerror(errno); }

}  // namespace

bool write_file_atomically(const std::string& path, const std::string& bytes, std::string& error) {
  const std::string temporary = path + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = "cannot write '" + temporary + "': " + errno_text();
    return false;
  }
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    // An interrupted write took no bytes, so the same range is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The message is built before close and unlink, since either may change errno.
      error = "writing '" + temporary + "' failed: " + errno_text();
      ::close(fd);
      ::unlink(temporary.c_str());
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at close.
  if (::close(fd) != 0) {
    error = "writing '" + temporary + "' failed: " + errno_text();
    ::unlink(temporary.c_str());
    return false;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "cannot rename '" + temporary + "' to '" + path + "': " + errno_text();
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace platform
