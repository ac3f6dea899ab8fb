/*
 * Runs programs for tests, on pipes or on a pseudo-terminal, and collects their output and exit
 * status. The Process constructor prepares everything, forks, and learns through a report pipe
 * whether execve worked. After that pump moves the bytes: it writes from pending_ and appends to
 * out_ and err_, while send, wait_until and wait_exit call it in loops with a deadline. reap
 * stores the exit status in result_, and only then can finish_output add the output to it. run
 * wraps the whole sequence, and run_in_child forks the test itself to call a function.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

extern char** environ;

namespace test_support {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left, 0 once the deadline has passed. Fractions are cut off, so 0.4 ms left already
// counts as expired; the upper cap keeps the value within the int that poll takes.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 1'000'000));
}

// Moves a descriptor of ours above the standard three (a test started
// without them may be handed 0..2 by pipe()), close-on-exec either way.
int high(int fd) {
  if (fd < 0 || fd > 2) return fd;
  // Takes the lowest free number from 3 up. A failure gives -1, which make_pipe turns into false.
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

// On success fds[0] is the reading end and fds[1] the writing end, both above 2, which the dup2
// calls in the child rely on.
bool make_pipe(int (&fds)[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  fds[0] = high(fds[0]);
  fds[1] = high(fds[1]);
  return fds[0] >= 0 && fds[1] >= 0;
}

// Setting the variable to -1 makes a second close harmless and lets the other methods test the
// sign to see whether a descriptor is still open.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void non_blocking(int fd) {
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Terminal settings for exact bytes in both directions.
void exact_terminal(termios& t) {
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN);
  // Line mode stays on because the end-of-file character, byte 4, has a meaning only there.
  t.c_lflag |= ICANON;
  // Without output processing a "\n" from the program reaches the master as it is, not as "\r\n".
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP);
  t.c_cc[VEOF] = 4;
}

constexpr std::array<std::string_view, 2> kScrubbedPrefixes = {"WABRIN_", "SDL_"};
// These must match in full: TERM is dropped, but TERMINFO is kept. The prefixes above catch every
// name that starts with them.
constexpr std::array<std::string_view, 18> kScrubbedNames = {
    "COMSPEC",         "DISPLAY",
    "WAYLAND_DISPLAY", "TERM",
    "TERM_PROGRAM",    "TERM_PROGRAM_VERSION",
    "COLORTERM",       "TMUX",
    "TMUX_PANE",       "STY",
    "VTE_VERSION",     "WT_SESSION",
    "KITTY_WINDOW_ID", "KITTY_PID",
    "KONSOLE_VERSION", "LC_TERMINAL",
    "COLUMNS",         "LINES",
};

// Everything a child needs, built before the fork: after it, the child only
// makes system calls.
struct ChildImage {
  std::vector<std::string> env_strings;
  // envp and argv point into the strings of the vectors beside them, so those vectors must not
  // change once the pointers are taken, and a copy of this object would still point into the
  // original.
  std::vector<char*> envp;
  std::vector<std::string> argv_strings;
  std::vector<char*> argv;
  std::string directory;

  ChildImage(const std::string& path, const Options& options)
      : env_strings(child_environment(options.env)), directory(options.directory.string()) {
    for (std::string& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    // The path that find_program found becomes argv[0], which is also the file execve runs.
    argv_strings.push_back(path);
    argv_strings.insert(argv_strings.end(), options.args.begin(), options.args.end());
    for (std::string& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);
  }
};

// The end of the output a failure message shows.
std::string tail(const std::string& bytes) {
  // Keeps the last 2000 bytes and writes unprintable ones in hex. An escape byte, 27, splits into
  // 1 and 11 and so shows as \x1b.
  constexpr std::size_t kShown = 2000;
  std::string shown = bytes.size() > kShown ? "..." + bytes.substr(bytes.size() - kShown) : bytes;
  std::string out;
  for (const char c : shown) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n' || (u >= 32 && u < 127)) {
      out += c;
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

// With the signal ignored, writing to a closed pipe returns EPIPE instead, and pump answers that
// by dropping the pending bytes.
void ignore_broken_pipes() {
  // A program may stop reading early (a fatal ending): its standard input
  // closing must not kill the test. Children get the default back.
  static const bool done = [] {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);
    return true;
  }();
  (void)done;
}

}  // namespace

bool is_scrubbed(std::string_view name) {
  for (const std::string_view prefix : kScrubbedPrefixes) {
    if (name.starts_with(prefix)) return true;
  }
  return std::find(kScrubbedNames.begin(), kScrubbedNames.end(), name) != kScrubbedNames.end();
}

// The test's own environment without the scrubbed names, then the changes on top. A change can
// therefore bring back a scrubbed name: TERM set there reaches the child although the test's own
// TERM was dropped. A change without a value removes the name.
std::vector<std::string> child_environment(const EnvChanges& changes) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const std::size_t eq = entry.find('=');
    if (eq == std::string_view::npos || is_scrubbed(entry.substr(0, eq))) continue;
    env.emplace(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
  }
  for (const auto& [name, value] : changes) {
    if (value) {
      env[name] = *value;
    } else {
      env.erase(name);
    }
  }
  std::vector<std::string> out;
  out.reserve(env.size());
  for (const auto& [name, value] : env) out.push_back(name + "=" + value);
  return out;
}

void scrub_own_environment() {
  // The names are copied first because unsetenv rearranges the array that the loop walks.
  std::vector<std::string> names;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    if (is_scrubbed(name)) names.emplace_back(name);
  }
  for (const std::string& name : names) ::unsetenv(name.c_str());
}

// A name with a slash is returned unchecked, and execve reports it if it cannot run. Other names
// are looked up in PATH order; "" means that none was found.
std::string find_program(std::string_view name) {
  if (name.find('/') != std::string_view::npos) return std::string(name);
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
    // An empty PATH entry, which a shell takes as the current folder, is skipped.
    if (dir.empty()) continue;
    const std::string candidate = std::string(dir) + "/" + std::string(name);
    std::error_code ignored;
    if (std::filesystem::is_regular_file(candidate, ignored) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return "";
}

Process::Process(const std::string& program, Channel channel, Options options)
    : channel_(channel), program_(program) {
  ignore_broken_pipes();
  const std::string path = find_program(program);
  if (path.empty()) {
    ADD_FAILURE() << "no program " << program << " on PATH";
    return;
  }
  const ChildImage image(path, options);

  // The child's ends: [0] standard input, [1] output, [2] error; kOpen
  // where the child opens a path itself, kClosed where it has none.
  constexpr int kOpen = -2;
  constexpr int kClosed = -3;
  int child_end[3] = {-1, -1, -1};
  int to_close[3] = {-1, -1, -1};  // the child's ends, closed here after the fork
  std::string paths[3];
  int flags[3] = {O_RDONLY, O_WRONLY, O_WRONLY};
  bool ignore_sigpipe = false;
  if (channel == Channel::pipes) {
    const Redirect* redirects[3] = {&options.input, &options.output, &options.error};
    int* ours[3] = {&input_, &output_, &error_};
    for (int fd = 0; fd < 3; ++fd) {
      const Redirect& r = *redirects[fd];
      int p[2];
      switch (r.kind) {
        case Redirect::Kind::pipe:
          if (!make_pipe(p)) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return;
          }
          // Standard input is the pipe's reading end, the outputs its writing end.
          child_end[fd] = to_close[fd] = p[fd == 0 ? 0 : 1];
          *ours[fd] = p[fd == 0 ? 1 : 0];
          break;
        case Redirect::Kind::gone:
          if (!make_pipe(p)) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return;
          }
          // With no reader left, writes to this pipe fail. SIGPIPE is ignored in the child for
          // this case, so the program sees the error EPIPE rather than being killed.
          close_fd(p[0]);
          child_end[fd] = to_close[fd] = p[1];
          ignore_sigpipe = true;
          break;
        case Redirect::Kind::path:
          child_end[fd] = kOpen;
          paths[fd] = r.path.string();
          // Without `create`, an output path must exist already and keeps its old contents beyond
          // what is overwritten.
          if (fd > 0 && r.create) flags[fd] |= O_CREAT | O_TRUNC;
          break;
        case Redirect::Kind::closed: child_end[fd] = kClosed; break;
      }
    }
  } else {
    if (options.input.kind != Redirect::Kind::pipe || options.output.kind != Redirect::Kind::pipe ||
        options.error.kind != Redirect::Kind::pipe) {
      ADD_FAILURE() << "redirections are for programs on pipes";
      return;
    }
    int master = -1, slave = -1;
    winsize size{};
    // The size is given when the terminal is made, so the program finds it right from its first
    // look.
    size.ws_col = static_cast<unsigned short>(options.columns);
    size.ws_row = static_cast<unsigned short>(options.rows);
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
      ADD_FAILURE() << "openpty: " << std::strerror(errno);
      return;
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    master = high(master);
    slave = high(slave);
    if (options.terminal_mode == TerminalMode::exact) {
      termios settings{};
      ::tcgetattr(slave, &settings);
      exact_terminal(settings);
      ::tcsetattr(slave, TCSANOW, &settings);
    }
    ::tcgetattr(master, &initial_);
    // A second descriptor for the master: pump closes output_ when the output ends, while
    // terminal_settings and resize go by this one.
    terminal_ = high(::fcntl(master, F_DUPFD_CLOEXEC, 3));
    // Both directions share one descriptor. Later code compares input_ with output_ to recognise a
    // terminal and to avoid closing the same number twice.
    input_ = output_ = master;
    // The slave serves as all three child ends but is listed once for closing. The parent has to
    // let go of it, or the master would never report that the child is done.
    child_end[0] = child_end[1] = child_end[2] = to_close[0] = slave;
    if (!options.error_on_terminal) {
      int err[2];
      if (!make_pipe(err)) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return;
      }
      child_end[2] = to_close[1] = err[1];
      error_ = err[0];
    }
  }
  int report[2];  // carries errno from a failed execve
  if (!make_pipe(report)) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  const bool terminal = channel == Channel::terminal;
  const long max_file_bytes = options.max_file_bytes;
  const pid_t parent = ::getpid();
  // Worked out before the fork like the values above, so the child has nothing left to allocate.
  const char* directory = image.directory.empty() ? nullptr : image.directory.c_str();

  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only system calls from here on.
    sigset_t none;
    // The signal mask and ignored signals survive execve. Without this reset the program would
    // start with the test's ignored SIGPIPE. SIGKILL and SIGSTOP are left out because their
    // handling cannot be changed.
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) {
      if (s != SIGKILL && s != SIGSTOP) ::sigaction(s, &fallback, nullptr);
    }
    ::setsid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, its death signal will not come; a changed
    // parent id reveals that.
    if (::getppid() != parent) ::_exit(127);
    if (ignore_sigpipe) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      ::sigaction(SIGPIPE, &ignore, nullptr);
    }
    // Past the limit the kernel sends SIGXFSZ, which would kill the program. Ignored, it lets the
    // write fail with EFBIG, so the program's own error handling runs.
    if (max_file_bytes > 0) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      ::sigaction(SIGXFSZ, &ignore, nullptr);
      const rlimit limit{static_cast<rlim_t>(max_file_bytes), static_cast<rlim_t>(max_file_bytes)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Only a session leader without a controlling terminal can take one, so this has to follow
    // setsid.
    if (terminal) ::ioctl(child_end[0], TIOCSCTTY, 0);
    int failure = 0;
    // Paths are opened high first, so a closed descriptor stays closed
    // whatever number the open would have got.
    for (int fd = 0; fd < 3 && failure == 0; ++fd) {
      if (child_end[fd] != kOpen) continue;
      // Opened before the chdir below, so a relative path counts from the test's folder and not
      // from options.directory.
      const int opened = ::open(paths[fd].c_str(), flags[fd] | O_CLOEXEC, 0644);
      if (opened < 0) {
        failure = errno;
        break;
      }
      child_end[fd] = ::fcntl(opened, F_DUPFD_CLOEXEC, 10);
      ::close(opened);
    }
    // Every source is above 2, so filling one standard descriptor cannot overwrite the source of
    // the next. The copies made by dup2 stay open across execve.
    for (int fd = 0; fd < 3 && failure == 0; ++fd) {
      if (child_end[fd] == kClosed) {
        ::close(fd);
      } else {
        ::dup2(child_end[fd], fd);
      }
    }
    ::close_range(3, static_cast<unsigned>(report[1]) - 1, 0);
    ::close_range(static_cast<unsigned>(report[1]) + 1, ~0U, 0);
    // The two calls above closed everything from 3 up except the report's writing end: if that is
    // 7, they cover 3 to 6 and 8 upwards.
    if (failure != 0) {
      // reported below
    } else if (directory != nullptr && ::chdir(directory) != 0) {
      failure = errno;
    } else {
      ::execve(image.argv[0], image.argv.data(), image.envp.data());
      // execve returns only when it fails, so errno is valid here.
      failure = errno;
    }
    (void)!::write(report[1], &failure, sizeof failure);
    ::_exit(127);
  }
  // As long as the parent held these writing ends too, reading the child's output would never
  // reach its end.
  for (int& fd : to_close) close_fd(fd);
  close_fd(report[1]);
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    close_fd(report[0]);
    return;
  }
  pid_ = pid;
  // The report pipe closes at execve; a number on it means no program ran.
  pollfd ready{report[0], POLLIN, 0};
  // After a successful execve poll wakes for the hang-up and read gives 0 bytes, so the test below
  // is false. A failure arrives as one whole int.
  int failure = 0;
  if (::poll(&ready, 1, static_cast<int>(kWait.count())) == 1 &&
      ::read(report[0], &failure, sizeof failure) == static_cast<ssize_t>(sizeof failure)) {
    ADD_FAILURE() << "cannot start " << path << ": " << std::strerror(failure);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // The failed child has been collected, so no later call may signal or wait for this number.
    pid_ = -1;
  }
  close_fd(report[0]);
  // Set so that pump cannot get stuck in one read or write. The child's ends are separate open
  // files and stay blocking.
  non_blocking(input_);
  non_blocking(output_);
  non_blocking(error_);
}

Process::~Process() {
  if (running()) {
    // The kill comes first, so the blocking wait cannot hang on a program that would not end by
    // itself.
    kill_group();
    reap(true);
  }
  if (input_ != output_) close_fd(input_);
  close_fd(output_);
  close_fd(error_);
  close_fd(terminal_);
}

void Process::fail(const std::string& what) const {
  ADD_FAILURE() << program_ << ": " << what << "\n--- output so far:\n"
                << tail(out_) << "\n--- standard error so far:\n"
                << tail(err_);
}

void Process::kill_group() {
  // The child leads its own session and group: this reaches whatever it
  // started too.
  if (pid_ > 0) ::kill(-pid_, SIGKILL);
}

// Does one round: waits up to timeout_ms, writes what the program will take, and reads at most 64
// KiB from each output. True means that output arrived; false may be a timeout, an interrupted
// poll or a round that only wrote, so callers check their own condition and call again.
bool Process::pump(int timeout_ms) {
  pollfd fds[3];
  nfds_t count = 0;
  const bool writing = !pending_.empty() && input_ >= 0;
  if (output_ >= 0) {
    // On a terminal the shared descriptor gets one entry that asks for both directions.
    fds[count++] = pollfd{
        output_, static_cast<short>(POLLIN | (writing && input_ == output_ ? POLLOUT : 0)), 0};
  }
  if (error_ >= 0) fds[count++] = pollfd{error_, POLLIN, 0};
  if (writing && input_ != output_) fds[count++] = pollfd{input_, POLLOUT, 0};
  if (count == 0) {
    // With nothing to poll, a short sleep keeps the callers' loops from spinning.
    if (timeout_ms > 0) std::this_thread::sleep_for(milliseconds(std::min(timeout_ms, 20)));
    return false;
  }
  const int r = ::poll(fds, count, timeout_ms);
  if (r <= 0) return false;
  bool got = false;
  for (nfds_t i = 0; i < count; ++i) {
    const int fd = fds[i].fd;
    if (fds[i].revents == 0) continue;
    if ((fds[i].revents & POLLOUT) != 0 && fd == input_ && !pending_.empty()) {
      const ssize_t n = ::write(fd, pending_.data(), pending_.size());
      if (n > 0) {
        // A write may take only part of the bytes; the rest stays for the next round.
        pending_.erase(0, static_cast<std::size_t>(n));
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        pending_.clear();  // the program stopped reading
        if (input_ != output_) close_fd(input_);
      }
      if (pending_.empty() && close_after_send_ && input_ != output_) close_fd(input_);
    } else if (fd == input_ && fd != output_ && (fds[i].revents & (POLLERR | POLLHUP)) != 0) {
      // The reading end of the pipe is closed, so what is still pending can never be delivered.
      pending_.clear();
      close_fd(input_);
    }
    if (fd != output_ && fd != error_) continue;
    // A hang-up without data must lead to a read as well, since only the read shows the end and
    // closes the descriptor.
    if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    char buffer[65536];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    std::string& into = fd == output_ ? out_ : err_;
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      got = true;
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      // End of the pipe, or EIO on the master once the child has let go of
      // the terminal.
      if (fd == output_) {
        // input_ holds the same number here and is cleared first, so nothing writes to it or
        // closes it after the number is free for reuse.
        if (input_ == output_) input_ = -1;
        close_fd(output_);
      } else {
        close_fd(error_);
      }
    }
  }
  return got;
}

// Returns once the bytes are written, the input is closed or the time is up. Because pump also
// reads, a program that blocks on its own full output while input is still coming cannot deadlock
// with the test.
void Process::send(std::string_view bytes, milliseconds timeout) {
  if (!running() || input_ < 0) return;
  pending_.append(bytes);
  const auto deadline = Clock::now() + timeout;
  while (!pending_.empty() && input_ >= 0) {
    if (remaining_ms(deadline) == 0) {
      fail("no room to write " + std::to_string(pending_.size()) + " more bytes within " +
           std::to_string(timeout.count()) + " ms");
      pending_.clear();
      return;
    }
    const std::size_t before = pending_.size();
    pump(std::min(remaining_ms(deadline), 50));
    // A full terminal queue may poll writable and still refuse the bytes.
    if (pending_.size() == before && channel_ == Channel::terminal) pump(10);
  }
  // Bytes left over because the input closed early are dropped.
  pending_.clear();
}

void Process::close_input() {
  // Closing the master would cut off the output too, so a terminal is sent an end of input
  // instead.
  if (channel_ == Channel::terminal) {
    send_end_of_input();
    return;
  }
  if (pending_.empty()) {
    close_fd(input_);
  } else {
    close_after_send_ = true;
  }
}

bool Process::wait_for(std::string_view needle, std::size_t from, milliseconds timeout) {
  // The search starts at `from`, so a caller can skip matches from earlier output. An offset past
  // the end finds nothing yet and simply waits.
  return wait_until([&] { return out_.find(needle, from) != std::string::npos; }, timeout);
}

bool Process::wait_for_error(std::string_view needle, std::size_t from, milliseconds timeout) {
  return wait_until([&] { return err_.find(needle, from) != std::string::npos; }, timeout);
}

// The condition is tested before the clock, so one that already holds succeeds even with a timeout
// of 0.
bool Process::wait_until(const std::function<bool()>& ready, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!ready()) {
    if (remaining_ms(deadline) == 0) return false;
    if (output_ < 0 && error_ < 0) {
      // Nothing more can come; one last look after the end.
      return ready();
    }
    // Short rounds let a condition that does not depend on output be looked at again at least
    // about every 20 ms.
    pump(std::min(remaining_ms(deadline), 20));
  }
  return true;
}

void Process::signal(int number) {
  // Reaches the program alone, unlike kill_group, which reaches its whole process group.
  if (running()) ::kill(pid_, number);
}

// True when there is nothing left to wait for. The status can be collected from the kernel only
// once, so it is kept in result_ and later calls return early.
bool Process::reap(bool block) {
  if (pid_ <= 0 || result_) return true;
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  // With WNOHANG, waitpid gives 0 while the child is still running.
  if (done != pid_) return false;
  Result r;
  r.started = true;
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  result_ = r;
  return true;
}

void Process::finish_output() {
  // Whatever the program left in the pipes or the terminal; a descendant
  // that kept them open was killed with the group, so this ends soon.
  const auto deadline = Clock::now() + milliseconds(5000);
  while ((output_ >= 0 || error_ >= 0) && remaining_ms(deadline) > 0) pump(50);
  if (input_ != output_) close_fd(input_);
  close_fd(output_);
  close_fd(error_);
  input_ = -1;
  // result_ must be filled by reap before this point.
  result_->out = out_;
  result_->err = err_;
}

// Waits for the end, and kills the group when the time runs out. The reference points into this
// object, so it must not outlive it; a second call returns the stored result.
const Result& Process::wait_exit(milliseconds timeout) {
  static const Result kNotStarted{};
  if (pid_ <= 0) return kNotStarted;
  if (finished_) return *result_;
  const auto deadline = Clock::now() + timeout;
  bool timed_out = false;
  while (!reap(false)) {
    if (remaining_ms(deadline) == 0) {
      timed_out = true;
      kill_group();
      reap(true);
      break;
    }
    // Output is read while waiting, since a program blocked on a full pipe would never exit.
    pump(std::min(remaining_ms(deadline), 20));
  }
  // Leftovers of the group (a command it started in the background) go too.
  kill_group();
  finish_output();
  finished_ = true;
  if (timed_out) {
    // Reported only after the output is drained, so the message shows all that was collected.
    result_->timed_out = true;
    fail("did not end within " + std::to_string(timeout.count()) + " ms");
  }
  return *result_;
}

termios Process::terminal_settings() const {
  // Without a terminal the result is all zeros.
  termios t{};
  if (terminal_ >= 0) ::tcgetattr(terminal_, &t);
  return t;
}

void Process::resize(int columns, int rows) {
  if (terminal_ < 0) return;
  winsize size{};
  // When the size really changes, the kernel sends SIGWINCH to the terminal's foreground process
  // group.
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ::ioctl(terminal_, TIOCSWINSZ, &size);
}

Result run(const std::string& program, std::string_view input, const Options& options,
           milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  if (!input.empty() && options.input.kind != Redirect::Kind::pipe) {
    ADD_FAILURE() << "input given for " << program << ", whose standard input is redirected";
  }
  Process p(program, Channel::pipes, options);
  if (!p.started()) return Result{};
  p.send(input, timeout);
  p.close_input();
  // Sending and waiting share one deadline: of 10 s, 3 s spent on sending leave 7 s here. At least
  // 1 ms is always passed on.
  return p.wait_exit(milliseconds(std::max(remaining_ms(deadline), 1)));
}

// Runs body in a forked copy of the test without execve, so it sees the test's memory but its
// changes stay in the copy. The copy leaves through _exit, which skips exit handlers and the
// flushing of stdio buffers. Only the low 8 bits of the returned number survive: 256 comes back as
// 0.
Result run_in_child(const std::function<int()>& body, milliseconds timeout) {
  Result r;
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return r;
  }
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Covers a parent that ended before prctl was in force, as in the Process constructor.
    if (::getppid() != parent) ::_exit(127);
    ::_exit(body());
  }
  r.started = true;
  int status = 0;
  const auto deadline = Clock::now() + timeout;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (remaining_ms(deadline) == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      r.timed_out = true;
      ADD_FAILURE() << "the forked copy did not end within " << timeout.count() << " ms";
      break;
    }
    std::this_thread::sleep_for(milliseconds(2));
  }
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

bool eventually(const std::function<bool()>& ready, milliseconds timeout, milliseconds interval) {
  const auto deadline = Clock::now() + timeout;
  while (!ready()) {
    if (remaining_ms(deadline) == 0) return false;
    // The sleep is cut to the time left: with an interval of 20 ms and 5 ms to go it lasts 5 ms,
    // and the condition is then tested one last time.
    std::this_thread::sleep_for(std::min(interval, milliseconds(remaining_ms(deadline))));
  }
  return true;
}

}  // namespace test_support
