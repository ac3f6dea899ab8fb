#include "platform/display/terminal_display.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/present/term_restore.h"

namespace platform::display_detail {
namespace {

class TerminalDisplay final : public Display {
 public:
  TerminalDisplay(Screen& screen, PosixHost& host, const TerminalDisplayOptions& options)
      : screen_(screen),
        host_(host),
        view_(options.view),
        // A report on the terminal that shows the picture must not vanish
        // with the alternate screen: the picture goes first.
        console_(
            host,
            [this] {
              if (::isatty(STDERR_FILENO) != 1) return;
              host_.flush();
              view_.leave();
            },
            options.echo) {
    if (options.late_reply) console_.expect_late_reply();
    screen_.add_presenter(&view_);
    // While a read waits, a resized terminal gets the picture redrawn, and
    // so does one the program comes back to after a stop.
    host_.set_input_waiter([this](int fd) {
      while (true) {
        if (present::term_restore::take_continued())
          view_.refresh(screen_.frame());
        else
          view_.refresh_if_resized(screen_.frame());
        pollfd ready{fd, POLLIN, 0};
        const int n = ::poll(&ready, 1, 100);
        if (n > 0 || (n < 0 && errno != EINTR)) return;
      }
    });
  }
  ~TerminalDisplay() override {
    host_.set_input_waiter(nullptr);
    screen_.remove_presenter(&view_);
    view_.leave();
    present::term_restore::disarm();
  }
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  void finish() override {
    view_.leave();
    present::term_restore::restore();
  }
  console::Host& console_host(PosixHost&) override { return console_; }

 private:
  Screen& screen_;
  PosixHost& host_;
  present::TermView view_;
  ViewHost console_;
};

}  // namespace

std::unique_ptr<Display> make_terminal_display(Screen& screen, PosixHost& host,
                                               TerminalDisplayOptions options) {
  return std::make_unique<TerminalDisplay>(screen, host, options);
}

}  // namespace platform::display_detail
