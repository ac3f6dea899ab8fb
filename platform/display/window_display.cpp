#include "platform/display/window_display.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/display/window_typing.h"
#include "platform/present/term_restore.h"

namespace platform::display_detail {
namespace {

void write_error(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Lines typed at the terminal are echoed on the screen when read; those
// typed in the window were echoed key by key as they were typed.
class TerminalLineEcho final : public OutputSink {
 public:
  explicit TerminalLineEcho(OutputSink* echo) : echo_(echo) {}
  void put(std::string_view bytes) override {
    if (window_lines_ > 0) {
      --window_lines_;
      return;
    }
    if (echo_ != nullptr) echo_->put(bytes);
  }
  void window_line() { ++window_lines_; }

 private:
  OutputSink* echo_;
  int window_lines_ = 0;
};

class WindowDisplay final : public Display {
 public:
  WindowDisplay(Screen& screen, PosixHost& host, std::unique_ptr<present::Window> window,
                WindowDisplayOptions options)
      : screen_(screen),
        host_(host),
        window_(std::move(window)),
        program_(std::move(options.program)),
        input_(window_->takes_keys() ? options.input : WindowInput::input_only),
        line_echo_(options.echo),
        console_(host, nullptr, &line_echo_) {
    screen_.add_presenter(window_.get());
    window_->present(screen_.frame(), SyncReason::mode_entered);
    if (input_ == WindowInput::window) host_.become_console();
    host_.set_input_source([this](int fd) { return wait(fd); });
  }
  ~WindowDisplay() override {
    host_.set_input_waiter(nullptr);
    screen_.remove_presenter(window_.get());
    present::term_restore::disarm();
  }
  WindowDisplay(const WindowDisplay&) = delete;
  WindowDisplay& operator=(const WindowDisplay&) = delete;

  void finish() override { present::term_restore::restore(); }
  console::Host& console_host(PosixHost&) override { return console_; }

 private:
  // Until standard input is readable (true) or a line typed in the window
  // has been handed to the host (false).
  bool wait(int fd) {
    while (true) {
      if (input_ != WindowInput::input_only && take_keys()) return false;
      const int watched = input_ == WindowInput::window ? -1 : fd;
      switch (window_->wait_readable(watched)) {
        case present::Window::Wait::closed: closed();
        case present::Window::Wait::readable: return true;
        case present::Window::Wait::typed: {
          // A scripted run takes its answers from its input alone.
          const std::string keys = window_->take_typed();
          if (input_ != WindowInput::input_only) keys_ += keys;
          break;
        }
      }
    }
  }

  // Works through the keys typed so far; true once one ended a line, which
  // then waits in the host. Keys after it wait for the next read.
  bool take_keys() {
    if (keys_.empty()) return false;
    std::string echo;
    bool ended = false;
    std::size_t used = 0;
    while (used < keys_.size() && !ended) {
      const TypedKey key = typing_.take(keys_[used++]);
      echo += key.echo;
      if (key.interrupt) {
        screen_.teletype().put(echo);
        window_->present(screen_.frame(), SyncReason::before_read);
        interrupted();
      }
      if (!key.line.empty()) {
        line_echo_.window_line();
        host_.push_input(key.line);
        ended = true;
      }
    }
    keys_.erase(0, used);
    if (!echo.empty()) {
      screen_.teletype().put(echo);
      window_->present(screen_.frame(), SyncReason::before_read);
    }
    return ended;
  }

  // Ctrl-C in the window is Ctrl-C at the terminal: the program stops the
  // way SIGINT stops it (the terminal put back first, where it was changed).
  [[noreturn]] void interrupted() {
    host_.flush();
    ::raise(SIGINT);
    std::_Exit(128 + SIGINT);  // SIGINT was ignored by whoever started us
  }

  // The user closed the monitor, which ends the program by choice (status
  // 0). Snapshots and the trace were written out at the read that waits.
  [[noreturn]] void closed() {
    host_.flush();
    screen_.remove_presenter(window_.get());
    window_.reset();
    present::term_restore::restore();
    write_error(program_ + ": the window was closed\n");
    std::exit(0);
  }

  Screen& screen_;
  PosixHost& host_;
  std::unique_ptr<present::Window> window_;
  std::string program_;
  WindowInput input_;
  WindowTyping typing_;
  std::string keys_;  // typed in the window, not yet taken
  TerminalLineEcho line_echo_;
  ViewHost console_;
};

}  // namespace

std::unique_ptr<Display> make_window_display(Screen& screen, PosixHost& host,
                                             std::unique_ptr<present::Window> window,
                                             WindowDisplayOptions options) {
  return std::make_unique<WindowDisplay>(screen, host, std::move(window), std::move(options));
}

}  // namespace platform::display_detail
