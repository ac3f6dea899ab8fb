#pragma once
// A program on a pseudo-terminal for the view tests, with what those tests
// need beyond the shared harness: the child's pid (to signal it), the
// terminal's termios (to see it restored), a set window size, and the
// terminal in its ordinary cooked mode, as a person's terminal is.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace view_test {

class PtyChild {
 public:
  PtyChild(const std::string& program, const std::map<std::string, std::string>& set_env,
           const std::vector<std::string>& unset_env, int columns = 80, int rows = 25,
           const std::vector<std::string>& args = {}) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_row = static_cast<unsigned short>(rows);
    pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      for (const auto& name : unset_env) ::unsetenv(name.c_str());
      for (const auto& [name, value] : set_env) ::setenv(name.c_str(), value.c_str(), 1);
      ::execvp(program.c_str(), argv.data());
      ::_exit(127);
    }
    if (pid_ > 0) ::tcgetattr(master_, &initial_);
  }
  ~PtyChild() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      int s = 0;
      ::waitpid(pid_, &s, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }
  const struct termios& initial_termios() const { return initial_; }
  struct termios termios_now() const {
    struct termios t {};
    ::tcgetattr(master_, &t);
    return t;
  }

  // What a terminal window does when the user drags its corner.
  void resize(int columns, int rows) {
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_row = static_cast<unsigned short>(rows);
    ::ioctl(master_, TIOCSWINSZ, &ws);
  }

  void send(std::string_view bytes) { (void)!::write(master_, bytes.data(), bytes.size()); }

  // Reads until `needle` appears after `from` in the output, or the timeout.
  bool wait_for(std::string_view needle, std::size_t from = 0,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (output_.find(needle, from) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !pump(static_cast<int>(left.count()))) return false;
    }
    return true;
  }

  // Waits for the end, reading meanwhile; the wait status, or nullopt.
  std::optional<int> wait_exit(
      std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
      int s = 0;
      if (::waitpid(pid_, &s, WNOHANG) == pid_) {
        status_ = s;
        while (pump(50)) {
        }
        break;
      }
      if (std::chrono::steady_clock::now() > end) return std::nullopt;
      pump(20);
    }
    return status_;
  }

 private:
  bool pump(int timeout_ms) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return false;
    char buffer[65536];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;  // EIO once the child has closed the terminal
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  struct termios initial_ {};
  std::string output_;
};

}  // namespace view_test
