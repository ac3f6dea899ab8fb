/*
 * Starts programs for tests and collects what they write, in two ways. run_piped drives one to its
 * end in a single call over three pipes, while a PtyProcess keeps one running on a pseudo-terminal
 * so that a test can alternate typing and waiting. Both build a ChildImage before forking and read
 * the wait status through decode_status. On the terminal, send, wait_for and wait_exit read
 * through pump; there is no background reader, so output_ and error_ grow only during those calls.
 * A descriptor of -1 means closed, and a set status_ means the child has been reaped.
 */
#include "tests/support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

extern char** environ;

namespace test_support {
namespace {

using std::chrono::milliseconds;

// Clamped at 0 because poll takes a negative timeout as "wait forever". Fractions are cut off, so
// 0.9 ms left already counts as expired.
int remaining_ms(PtyProcess::Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<milliseconds>(deadline - PtyProcess::Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Terminal settings for exact bytes in both directions.
void exact_terminal(termios& t) {
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN);
  t.c_lflag |= ICANON;
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP);
  // Byte 4 is Ctrl-D, the byte send_end_of_input types.
  t.c_cc[VEOF] = 4;
}

// An exit with 3 gives 3; death by SIGKILL (9) gives 137, the same number as a plain exit with
// 137.
int decode_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Everything a child needs, built before fork: after it, only
// async-signal-safe calls.
struct ChildImage {
  // envp and argv point into these strings, so neither vector of strings may change once the
  // pointers are taken.
  std::vector<std::string> env_strings;
  std::vector<char*> envp;
  std::vector<std::string> argv_strings;
  std::vector<char*> argv;

  ChildImage(const std::string& program, const std::vector<std::string>& args,
             const PtyOptions& options) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry(*e);
      // Splits at the first '=', so "A=b=c" becomes A with the value "b=c". Entries without '='
      // are dropped.
      const std::size_t eq = entry.find('=');
      if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : options.environment) {
      if (value) {
        env[name] = *value;
      } else {
        env.erase(name);
      }
    }
    for (const auto& [name, value] : env) env_strings.push_back(name + "=" + value);
    // Pointers are taken only after the last push_back: a growing vector moves its strings, and a
    // short string keeps its characters inside the object itself.
    for (std::string& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    argv_strings.push_back(program);
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    for (std::string& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);
  }
};

}  // namespace

PipedRun run_piped(const std::string& program, const std::vector<std::string>& args,
                   std::string_view input, const PtyOptions& options,
                   std::chrono::milliseconds timeout) {
  PipedRun run;
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return run;
  }
  ChildImage image(program, args, options);
  const char* directory = options.directory.empty() ? nullptr : options.directory.c_str();
  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return run;
  }
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The child must not keep in[1]: holding the write end of its own standard input, it would
    // never see end of input.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    // An ignored signal stays ignored across execve, so the default is restored for the program.
    signal(SIGPIPE, SIG_DFL);
    if (directory != nullptr && chdir(directory) != 0) _exit(126);
    // No PATH lookup happens here, so the program must be given as a path. execve returns only on
    // failure; _exit then leaves without flushing the stdio buffers copied from the test.
    execve(image.argv[0], image.argv.data(), image.envp.data());
    _exit(127);
  }
  // With its own copies of the write ends still open, the parent would never read end of file from
  // the outputs.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // The program may stop reading early (a fatal ending): its standard input
  // closing must not kill the test.
  const auto old_pipe = signal(SIGPIPE, SIG_IGN);
  int to_child = in[1];
  // A blocking write of a large input could stall while the child is itself blocked on a full
  // output pipe that nobody reads.
  fcntl(to_child, F_SETFL, O_NONBLOCK);
  int from[2] = {out[0], err[0]};
  const auto deadline = PtyProcess::Clock::now() + timeout;
  if (input.empty()) {
    close(to_child);
    to_child = -1;
  }
  while ((from[0] >= 0 || from[1] >= 0) && remaining_ms(deadline) > 0) {
    pollfd fds[3];
    nfds_t n = 0;
    for (int fd : from) {
      if (fd >= 0) fds[n++] = pollfd{fd, POLLIN, 0};
    }
    if (to_child >= 0) fds[n++] = pollfd{to_child, POLLOUT, 0};
    if (poll(fds, n, std::min(remaining_ms(deadline), 100)) <= 0) continue;
    for (nfds_t i = 0; i < n; ++i) {
      // poll can report a hang-up or an error without being asked; the read or write below then
      // finds out which it is.
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == to_child) {
        // A write may take only part of the input; the rest waits for the next round. Once all is
        // written, or the reader has gone, closing the pipe gives the program its end of input.
        const ssize_t w = ::write(to_child, input.data(), input.size());
        if (w > 0) input.remove_prefix(static_cast<std::size_t>(w));
        if ((w < 0 && errno != EAGAIN && errno != EINTR) || input.empty()) {
          close(to_child);
          to_child = -1;
        }
        continue;
      }
      char buf[65536];
      const ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
      const bool is_out = fds[i].fd == from[0];
      if (r > 0) {
        (is_out ? run.output : run.error).append(buf, static_cast<std::size_t>(r));
      } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
        close(fds[i].fd);
        (is_out ? from[0] : from[1]) = -1;
      }
    }
  }
  for (int fd : {to_child, from[0], from[1]}) {
    if (fd >= 0) close(fd);
  }
  signal(SIGPIPE, old_pipe);
  int status = 0;
  // On a timeout the output collected so far is still returned, with status left at -1.
  if (remaining_ms(deadline) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << program << " did not end within " << timeout.count() << " ms";
    return run;
  }
  waitpid(pid, &status, 0);
  run.status = decode_status(status);
  return run;
}

PtyProcess::PtyProcess(const std::string& program, const std::vector<std::string>& args,
                       PtyOptions options) {
  int slave = -1;
  termios settings{};
  if (openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    return;
  }
  tcgetattr(slave, &settings);
  exact_terminal(settings);
  // Set before the fork, so the program cannot run a moment with echo still on.
  tcsetattr(slave, TCSANOW, &settings);

  int error_pipe[2] = {-1, -1};
  if (!options.error_on_terminal && pipe(error_pipe) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    close(slave);
    return;
  }

  ChildImage image(program, args, options);
  const char* directory = options.directory.empty() ? nullptr : options.directory.c_str();

  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    close(slave);
    return;
  }
  if (pid == 0) {
    close(master_);
    // Starts a new session, makes the slave its controlling terminal and puts it on descriptors 0,
    // 1 and 2. The error pipe must therefore replace descriptor 2 afterwards.
    if (login_tty(slave) != 0) _exit(126);
    if (error_pipe[1] >= 0) {
      dup2(error_pipe[1], 2);
      close(error_pipe[0]);
      close(error_pipe[1]);
    }
    if (directory != nullptr && chdir(directory) != 0) _exit(126);
    execve(image.argv[0], image.argv.data(), image.envp.data());
    _exit(127);
  }
  pid_ = pid;
  // While the parent held the slave open, the master would not report that the child had let go of
  // it.
  close(slave);
  if (error_pipe[1] >= 0) {
    close(error_pipe[1]);
    error_fd_ = error_pipe[0];
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  if (error_fd_ >= 0) fcntl(error_fd_, F_SETFL, fcntl(error_fd_, F_GETFL) | O_NONBLOCK);
}

PtyProcess::~PtyProcess() {
  // Once reaped, the pid may belong to another process, so a set status_ rules out the kill.
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (master_ >= 0) close(master_);
  if (error_fd_ >= 0) close(error_fd_);
}

void PtyProcess::send(std::string_view bytes) {
  const auto deadline = Clock::now() + milliseconds(5000);
  while (!bytes.empty() && master_ >= 0) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // The terminal's input queue is full: let the program read.
      if (remaining_ms(deadline) == 0) {
        ADD_FAILURE() << "typing at the terminal timed out";
        return;
      }
      // Reading here also frees a program that is blocked on writing output and so is not reading
      // its input. If pump closes the master, the loop ends and the remaining bytes are dropped.
      pump(milliseconds(10));
    } else {
      ADD_FAILURE() << "write to terminal: " << std::strerror(errno);
      return;
    }
  }
}

// Does one poll and at most one read per descriptor. False can mean a timeout or an end of file,
// so callers check closed() to tell them apart.
bool PtyProcess::pump(milliseconds timeout) {
  pollfd fds[2];
  nfds_t count = 0;
  if (master_ >= 0) fds[count++] = pollfd{master_, POLLIN, 0};
  if (error_fd_ >= 0) fds[count++] = pollfd{error_fd_, POLLIN, 0};
  if (count == 0) {
    // Keeps wait_exit from spinning when the program has closed both descriptors but is still
    // running.
    poll(nullptr, 0, static_cast<int>(timeout.count()));  // just wait
    return false;
  }
  if (poll(fds, count, static_cast<int>(timeout.count())) <= 0) return false;
  bool got = false;
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    char buf[4096];
    const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
    const bool is_master = fds[i].fd == master_;
    if (n > 0) {
      (is_master ? output_ : error_).append(buf, static_cast<std::size_t>(n));
      got = true;
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      // End of the pipe, or EIO on the master once the child has let go of
      // the terminal.
      close(fds[i].fd);
      (is_master ? master_ : error_fd_) = -1;
    }
  }
  return got;
}

bool PtyProcess::wait_for(std::string_view needle, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // Searches from the start of everything collected, so text that an earlier call already matched
  // succeeds again at once.
  while (output_.find(needle) == std::string::npos) {
    if (remaining_ms(deadline) == 0 || closed()) return false;
    pump(milliseconds(std::min(remaining_ms(deadline), 50)));
  }
  return true;
}

std::optional<int> PtyProcess::wait_exit(milliseconds timeout) {
  if (status_) return status_;
  if (pid_ <= 0) return std::nullopt;
  const auto deadline = Clock::now() + timeout;
  while (true) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      status_ = decode_status(status);
      // Collect what is still on its way from the terminal and the pipe.
      while (!closed() && pump(milliseconds(50))) {
      }
      return status_;
    }
    if (remaining_ms(deadline) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      // Marks the child as reaped for the destructor; a later call returns this -1 instead of
      // nullopt.
      status_ = -1;
      return std::nullopt;
    }
    // Reading between checks keeps the program from blocking on a full terminal or pipe, which
    // would stop it from ever ending.
    pump(milliseconds(std::min(remaining_ms(deadline), 20)));
  }
}

}  // namespace test_support
