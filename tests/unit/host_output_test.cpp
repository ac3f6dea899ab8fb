// The write side of the host: output that a slow reader takes in small
// pieces arrives whole; output nobody can take is remembered as lost.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/host/posix_host.h"
#include "platform/host/standard_descriptors.h"
#include "platform/host/write_all.h"
#include "tests/support/process.h"

namespace {

// A pipe whose writing end is non-blocking and already full, as a slow
// terminal's is: every write first meets EAGAIN.
struct FullPipe {
  // Both ends start at -1, so the destructor closes only descriptors that were really opened.
  int read_end = -1;
  int write_end = -1;
  std::size_t filled = 0;

  FullPipe() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read_end = fds[0];
    write_end = fds[1];
    ::fcntl(write_end, F_SETFL, ::fcntl(write_end, F_GETFL) | O_NONBLOCK);
    const std::string chunk(4096, 'f');
    // Each write adds up to 4096 filler bytes until the full pipe makes write return -1, which
    // ends the loop. The running sum tells the test how many bytes precede its own output.
    for (ssize_t n; (n = ::write(write_end, chunk.data(), chunk.size())) > 0;)
      filled += static_cast<std::size_t>(n);
  }
  ~FullPipe() {
    if (read_end >= 0) ::close(read_end);
    if (write_end >= 0) ::close(write_end);
  }

  // Reads slowly, in small pieces, until `total` bytes came or 20 s passed.
  std::string drain(std::size_t total) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char buffer[1000];
    // The writing end may still be open when all data has come, so the loop stops on the byte
    // count rather than on end of file. The deadline keeps lost output from hanging the test.
    while (got.size() < total && std::chrono::steady_clock::now() < deadline) {
      pollfd ready{read_end, POLLIN, 0};
      // The 100 ms timeout lets the deadline be checked again even when no data comes.
      if (::poll(&ready, 1, 100) <= 0) continue;
      const ssize_t n = ::read(read_end, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return got;
  }
};

// The letters repeat every 23 bytes, which divides neither 1000 nor 4096. Losing a 4096-byte piece
// would shift the rest by two letters (4096 = 178 * 23 + 2), so the comparison would notice.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
  return bytes;
}

TEST(HostOutput, AFullNonBlockingOutputIsWaitedForNotCutShort) {
  FullPipe pipe;
  ASSERT_GT(pipe.filled, 0u);
  const std::string bytes = pattern(300000);
  std::string got;
  // The reader must run before the first write, since the pipe is full and nothing else empties
  // it. It expects the filler plus two copies, one from write_all and one from the host.
  std::thread reader([&] { got = pipe.drain(pipe.filled + 2 * bytes.size()); });
  // An ASSERT here could return while the thread is still joinable, and its destructor would then
  // end the program.
  EXPECT_EQ(platform::write_all(pipe.write_end, bytes), 0);
  {
    platform::PosixHost host(platform::Channels{
        .output_fd = pipe.write_end, .input_is_terminal = false, .output_is_terminal = false});
    host.write(console::Stream::output, bytes);
    host.flush();
    EXPECT_EQ(host.output_error(), 0);
  }
  // The reader thread fills got, so it may be read only after the join.
  reader.join();
  ASSERT_EQ(got.size(), pipe.filled + 2 * bytes.size());
  EXPECT_EQ(got.substr(pipe.filled), bytes + bytes);
}

TEST(HostOutput, AFailedWriteIsRememberedAndLaterOutputDropped) {
  // This device opens normally but fails every write with ENOSPC.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  platform::PosixHost host(platform::Channels{
      .output_fd = full, .input_is_terminal = false, .output_is_terminal = false});
  host.write(console::Stream::output, "lost\r\n");
  EXPECT_EQ(host.output_error(), 0) << "nothing is written before a flush";
  host.flush();
  EXPECT_EQ(host.output_error(), ENOSPC);
  host.write(console::Stream::output, "more\r\n");
  host.flush();
  EXPECT_EQ(host.output_error(), ENOSPC) << "the first failure is the one told";
  ::close(full);
  EXPECT_EQ(platform::output_failure(ENOSPC),
            "standard output: write failed: No space left on device");
}

TEST(StandardDescriptors, ClosedOnesAreOpenedOntoDevNullBeforeAnyFile) {
  // In a child, so the test's own descriptors stay as they are.
  const test_support::Result r = test_support::run_in_child([] {
    ::close(1);
    ::close(2);
    platform::open_standard_descriptors();
    platform::open_standard_descriptors();  // a second call changes nothing
    // open returns the lowest free descriptor, so a result above 2 shows that 1 and 2 are both
    // taken.
    const int file = ::open("/dev/zero", O_RDONLY);
    // Descriptor 1 accepts a byte by now, yet it must still count as closed at the start, and a
    // host on default channels must report EBADF.
    const bool ok = ::fcntl(1, F_GETFD) != -1 && ::fcntl(2, F_GETFD) != -1 && file > 2 &&
                    platform::was_closed_at_start(1) && platform::was_closed_at_start(2) &&
                    !platform::was_closed_at_start(0) && !platform::was_closed_at_start(5) &&
                    ::write(1, "x", 1) == 1 &&
                    platform::PosixHost(platform::Channels{}).output_error() == EBADF;
    return ok ? 0 : 1;
  });
  EXPECT_EQ(r.status(), 0);
}

}  // namespace
