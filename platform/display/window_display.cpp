#include "platform/display/window_display.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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

class WindowDisplay final : public Display {
 public:
  WindowDisplay(Screen& screen, PosixHost& host, std::unique_ptr<present::Window> window,
                WindowDisplayOptions options)
      : screen_(screen),
        host_(host),
        window_(std::move(window)),
        program_(std::move(options.program)),
        console_(host, nullptr, options.echo) {
    screen_.add_presenter(window_.get());
    window_->present(screen_.frame(), SyncReason::mode_entered);
    host_.set_input_waiter([this](int fd) {
      if (window_->wait_readable(fd) == present::Window::Wait::closed) closed();
    });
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
  ViewHost console_;
};

}  // namespace

std::unique_ptr<Display> make_window_display(Screen& screen, PosixHost& host,
                                             std::unique_ptr<present::Window> window,
                                             WindowDisplayOptions options) {
  return std::make_unique<WindowDisplay>(screen, host, std::move(window), std::move(options));
}

}  // namespace platform::display_detail
