#include "platform/present/term_query.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "platform/host/write_all.h"

namespace platform::present {

std::optional<std::chrono::milliseconds> parse_query_wait(std::string_view value) {
  int ms = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), ms);
  if (error != std::errc{} || end != value.data() + value.size() || ms < 1 || ms > 60000)
    return std::nullopt;
  return std::chrono::milliseconds(ms);
}

Replies query_terminal(int input_fd, int output_fd, std::chrono::milliseconds timeout) {
  Replies replies;
  struct termios saved {};
  if (::tcgetattr(input_fd, &saved) != 0) return replies;
  struct termios raw = saved;
  // Bytes as they come, not echoed; the input mappings (CR to LF) and the
  // signal keys stay, so what the user typed reads as it would have.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(input_fd, TCSANOW, &raw) != 0) return replies;

  // A terminal that takes no question gives no answer: the timeout decides.
  (void)write_all(output_fd, kTerminalQuery);

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!replies.device_attributes) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd ready{input_fd, POLLIN, 0};
    const int r = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char buffer[256];
    const ssize_t n = ::read(input_fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;  // end of input or a broken terminal: nothing more comes
    scan_replies(replies, std::string_view(buffer, static_cast<std::size_t>(n)));
  }
  finish_replies(replies);
  // TCSANOW, not TCSAFLUSH: flushing would throw away what was typed.
  ::tcsetattr(input_fd, TCSANOW, &saved);
  return replies;
}

}  // namespace platform::present
