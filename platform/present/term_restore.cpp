#include "platform/present/term_restore.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace platform::present::term_restore {
namespace {

// Everything the handler reads is set before the handlers are installed or
// is a lock-free atomic flag, so the handler never sees a half-made state.
volatile std::sig_atomic_t g_armed = 0;
volatile std::sig_atomic_t g_alternate = 0;
volatile std::sig_atomic_t g_have_termios = 0;
volatile std::sig_atomic_t g_continued = 0;
volatile std::sig_atomic_t g_kitty = 0;
int g_input_fd = -1;
int g_output_fd = -1;
struct termios g_termios {};

constexpr std::array<int, 4> kSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};
std::array<struct sigaction, kSignals.size()> g_previous{};

// Waits on a full non-blocking terminal (poll is async-signal-safe too),
// but not for ever: a terminal that takes nothing for a second is gone.
void write_all(int fd, const char* bytes, std::size_t size) {
  constexpr int kPatienceMs = 1000;
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd ready {};
      ready.fd = fd;
      ready.events = POLLOUT;
      if (::poll(&ready, 1, kPatienceMs) > 0) continue;
      return;
    }
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Async-signal-safe: write(2), poll(2) and tcsetattr(3) only.
void restore_now() {
  if (g_output_fd >= 0 && g_alternate != 0) {
    // The kitty picture gone (sent only to a terminal that has them), the
    // main screen back (with the cursor it had), cursor visible.
    static constexpr char kDelete[] = "\x1b_Ga=d,d=I,i=640,q=2\x1b\\";
    if (g_kitty != 0) write_all(g_output_fd, kDelete, sizeof kDelete - 1);
    static constexpr char kLeave[] = "\x1b[?1049l\x1b[?25h";
    write_all(g_output_fd, kLeave, sizeof kLeave - 1);
    g_alternate = 0;
  }
  if (g_have_termios != 0 && g_input_fd >= 0) ::tcsetattr(g_input_fd, TCSANOW, &g_termios);
}

extern "C" void on_signal(int signal_number) {
  const int saved_errno = errno;
  restore_now();
  // End the process the way this signal would have without us.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal_number, &fallback, nullptr);
  errno = saved_errno;
  ::raise(signal_number);
}

// Ctrl-Z: the shell gets its main screen and modes back while the program
// is stopped, and the program's screen comes back when it goes on.
extern "C" void on_stop(int signal_number) {
  const int saved_errno = errno;
  const bool was_alternate = g_alternate != 0;
  restore_now();
  struct sigaction ours {};
  ::sigaction(signal_number, nullptr, &ours);
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(signal_number, &stop, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  // Stops here until SIGCONT (an orphaned process group is not stopped at
  // all, and goes straight on).
  ::raise(signal_number);
  ::sigprocmask(SIG_BLOCK, &unblock, nullptr);
  ::sigaction(signal_number, &ours, nullptr);
  if (was_alternate && g_output_fd >= 0) {
    static constexpr char kEnter[] = "\x1b[?1049h";
    write_all(g_output_fd, kEnter, sizeof kEnter - 1);
    g_alternate = 1;
  }
  g_continued = 1;
  errno = saved_errno;
}

struct sigaction g_previous_stop {};

}  // namespace

void arm(int input_fd, int output_fd) {
  if (g_have_termios == 0 && input_fd >= 0 && ::isatty(input_fd) != 0 &&
      ::tcgetattr(input_fd, &g_termios) == 0)
    g_have_termios = 1;
  g_input_fd = input_fd;
  g_output_fd = output_fd;
  if (g_armed != 0) return;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) sigaddset(&action.sa_mask, s);
    ::sigaction(kSignals[i], nullptr, &g_previous[i]);
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (g_previous[i].sa_handler == SIG_IGN) continue;
    ::sigaction(kSignals[i], &action, nullptr);
  }
  ::sigaction(SIGTSTP, nullptr, &g_previous_stop);
  if (g_previous_stop.sa_handler != SIG_IGN) {
    struct sigaction action {};
    action.sa_handler = on_stop;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) sigaddset(&action.sa_mask, s);
    // A read waiting on the terminal goes on waiting.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTSTP, &action, nullptr);
  }
  g_armed = 1;
}

void set_alternate_screen(bool on) { g_alternate = on ? 1 : 0; }
void set_kitty_pictures(bool on) { g_kitty = on ? 1 : 0; }
bool alternate_screen() { return g_alternate != 0; }

void restore() { restore_now(); }

bool take_continued() {
  if (g_continued == 0) return false;
  g_continued = 0;
  return true;
}

void disarm() {
  restore_now();
  if (g_armed == 0) return;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (g_previous[i].sa_handler == SIG_IGN) continue;
    ::sigaction(kSignals[i], &g_previous[i], nullptr);
  }
  if (g_previous_stop.sa_handler != SIG_IGN) ::sigaction(SIGTSTP, &g_previous_stop, nullptr);
  g_armed = 0;
}

}  // namespace platform::present::term_restore
