#pragma once
// The one way the platform writes bytes to a descriptor it does not own
// the pace of: standard output, a terminal, a trace file or FIFO.

#include <string>
#include <string_view>

namespace platform {

// Writes all of `bytes` to `fd`. An interrupted write is retried; on a
// descriptor left non-blocking by someone else (a shell, a slow terminal)
// a full buffer is waited for, never taken for the end. 0 when every byte
// went out, else the errno of the write that failed (ENOSPC for a write
// that took nothing).
int write_all(int fd, std::string_view bytes);

// How a program tells, at its end, that its standard output was lost:
// "standard output: write failed: No space left on device", or for EBADF
// "standard output: closed, nothing could be written".
std::string output_failure(int error);

}  // namespace platform
