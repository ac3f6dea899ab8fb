#include "platform/display.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/escape.h"
#include "platform/present/sdl/window.h"
#include "platform/present/term_query.h"
#include "platform/present/term_restore.h"
#include "platform/present/term_view.h"

namespace platform {
namespace display_detail {

ViewHost::ViewHost(console::Host& host, std::function<void()> before_error, OutputSink* answers)
    : host_(host), before_error_(std::move(before_error)), answers_(answers) {}

console::ReadStatus ViewHost::read_line(std::string& line, std::size_t max) {
  console::ReadStatus status = host_.read_line(line, max);
  while (late_reply_ && status == console::ReadStatus::ok &&
         line.find('\x1b') != std::string::npos) {
    present::Replies replies;
    present::scan_replies(replies, line);
    if (replies.device_attributes) late_reply_ = false;
    line = replies.typed + replies.pending;
    // A line that held nothing but the reply was never typed: read on.
    if (!line.empty()) break;
    status = host_.read_line(line, max);
  }
  // DOS echoes what is typed at the console onto the screen; the terminal
  // already showed it, the emulated monitor shows it too.
  if (answers_ != nullptr && status == console::ReadStatus::ok) answers_->put(line);
  return status;
}

void ViewHost::release_input() { host_.release_input(); }

void ViewHost::write(console::Stream stream, std::string_view bytes) {
  if (stream == console::Stream::error && before_error_) before_error_();
  host_.write(stream, bytes);
}

void ViewHost::flush() { host_.flush(); }
bool ViewHost::is_terminal(console::Stream stream) const { return host_.is_terminal(stream); }
int ViewHost::run_command(const std::string& program, std::span<const std::string> args) {
  return host_.run_command(program, args);
}
std::optional<std::string> ViewHost::environment(std::string_view name) const {
  return host_.environment(name);
}

std::optional<ViewSetting> parse_view_setting(const std::optional<std::string>& value) {
  if (!value || *value == "auto") return ViewSetting{};
  if (*value == "window") return ViewSetting{.named = true, .view = View::window};
  if (*value == "terminal") return ViewSetting{.named = true, .view = View::terminal};
  if (*value == "none") return ViewSetting{.named = true, .view = View::none};
  return std::nullopt;
}

std::vector<View> views_to_try(const ViewSetting& setting, const Facts& facts) {
  if (setting.named) return {setting.view};
  std::vector<View> out;
  if (facts.window_built_in && facts.desktop) out.push_back(View::window);
  // Without TERM nothing is known about how to drive the terminal, and a
  // test harness's pseudo-terminal usually has none: stay out of its way.
  if (facts.input_terminal && facts.output_terminal && facts.term_known)
    out.push_back(View::terminal);
  out.push_back(View::none);
  return out;
}

TermPlan plan_terminal(const std::optional<present::TermGraphics>& setting, present::Hint hint,
                       bool can_ask) {
  if (setting) return {.graphics = *setting, .ask = false};
  switch (hint) {
    case present::Hint::characters: return {.graphics = present::kDefaultCharacters};
    case present::Hint::ascii: return {.graphics = present::TermGraphics::ascii};
    case present::Hint::sixel:
      // Known to draw sixel; asking still measures the area it has.
      return {.graphics = present::TermGraphics::sixel, .ask = can_ask};
    case present::Hint::ask: break;
  }
  return {.graphics = present::kDefaultCharacters, .ask = can_ask};
}

present::TermGraphics settle_terminal(const TermPlan& plan, present::Hint hint,
                                      const present::Replies& replies) {
  if (!plan.ask) return plan.graphics;
  // The terminal's own answer beats the name it goes by.
  if (replies.device_attributes)
    return replies.sixel ? present::TermGraphics::sixel : present::kDefaultCharacters;
  return hint == present::Hint::sixel ? present::TermGraphics::sixel : present::kDefaultCharacters;
}

}  // namespace display_detail

namespace {

using display_detail::View;
using display_detail::ViewHost;

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

void write_error(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

class NoView final : public Display {};

class TerminalDisplay final : public Display {
 public:
  TerminalDisplay(Screen& screen, PosixHost& host, present::TermViewOptions options)
      : screen_(screen),
        host_(host),
        view_(options),
        // A report on the terminal that shows the picture must not vanish
        // with the alternate screen: the picture goes first.
        console_(
            host,
            [this] {
              if (::isatty(STDERR_FILENO) != 1) return;
              host_.flush();
              view_.leave();
            },
            nullptr) {
    screen_.add_presenter(&view_);
    // While a read waits, a resized terminal gets the picture redrawn.
    host_.set_input_waiter([this](int fd) {
      while (true) {
        pollfd ready{fd, POLLIN, 0};
        const int n = ::poll(&ready, 1, 100);
        if (n > 0 || (n < 0 && errno != EINTR)) return;
        view_.refresh_if_resized(screen_.frame());
      }
    });
  }
  ~TerminalDisplay() override {
    host_.set_input_waiter(nullptr);
    screen_.remove_presenter(&view_);
    view_.leave();
    present::term_restore::disarm();
  }
  void finish() override {
    view_.leave();
    present::term_restore::restore();
  }
  console::Host& console_host(PosixHost&) override { return console_; }
  void expect_late_reply() { console_.expect_late_reply(); }

 private:
  Screen& screen_;
  PosixHost& host_;
  present::TermView view_;
  ViewHost console_;
};

class WindowDisplay final : public Display {
 public:
  WindowDisplay(Screen& screen, PosixHost& host, std::unique_ptr<present::Window> window,
                std::string program, bool echo_answers)
      : screen_(screen),
        host_(host),
        window_(std::move(window)),
        program_(std::move(program)),
        console_(host, nullptr, echo_answers ? &screen.teletype() : nullptr) {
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

std::unique_ptr<Display> start_display(Screen& screen, PosixHost& host, const Environment& env,
                                       std::string& error, std::string_view program) {
  using namespace display_detail;
  // Every setting is checked, used or not, so a typo shows at once.
  const std::optional<std::string> display_value = env.get("WABRIN_DISPLAY");
  const std::optional<ViewSetting> setting = parse_view_setting(display_value);
  if (!setting) {
    error = "WABRIN_DISPLAY=" + common::escaped(*display_value) +
            ": not a view; use window, terminal or none (or leave it unset to choose)";
    return nullptr;
  }
  std::optional<present::TermGraphics> term_setting;
  if (const auto value = env.get("WABRIN_TERMINAL")) {
    term_setting = present::parse_terminal_setting(*value);
    if (!term_setting) {
      error = "WABRIN_TERMINAL=" + common::escaped(*value) + ": use one of " +
              std::string(present::kTerminalSettingValues);
      return nullptr;
    }
  }
  present::WindowShape shape = present::WindowShape::doubled;
  if (const auto value = env.get("WABRIN_WINDOW")) {
    if (*value == "4:3") {
      shape = present::WindowShape::four_three;
    } else if (*value != "16:10") {
      error = "WABRIN_WINDOW=" + common::escaped(*value) + ": use 16:10 (rows doubled) or 4:3";
      return nullptr;
    }
  }
  std::chrono::milliseconds query_wait = present::kQueryTimeout;
  if (const auto value = env.get("WABRIN_QUERY_WAIT")) {
    const auto wait = present::parse_query_wait(*value);
    if (!wait) {
      error = "WABRIN_QUERY_WAIT=" + common::escaped(*value) + ": milliseconds, from 1 to 60000";
      return nullptr;
    }
    query_wait = *wait;
  }

  const bool input_terminal = is_terminal(STDIN_FILENO);
  const bool output_terminal = is_terminal(STDOUT_FILENO);
  const std::optional<std::string> term = env.get("TERM");
  const Facts facts{
      .window_built_in = present::Window::built_in(),
      .desktop = env.get("DISPLAY").has_value() || env.get("WAYLAND_DISPLAY").has_value(),
      .input_terminal = input_terminal,
      .output_terminal = output_terminal,
      .term_known = term.has_value() && *term != "dumb",
  };

  for (const View view : views_to_try(*setting, facts)) {
    switch (view) {
      case View::none: return std::make_unique<NoView>();
      case View::window: {
        // Without a desktop SDL would go on to the console's own display
        // devices; a window is only ever opened on a desktop, unless the
        // user picks SDL's driver himself.
        if (facts.window_built_in && !facts.desktop && !env.get("SDL_VIDEODRIVER")) {
          if (setting->named) {
            error =
                "WABRIN_DISPLAY=window: no desktop to open it on (DISPLAY and "
                "WAYLAND_DISPLAY are unset)";
            return nullptr;
          }
          continue;
        }
        std::string why;
        auto window = present::Window::open({.title = std::string(program), .shape = shape}, why);
        if (!window) {
          if (setting->named) {
            error = "WABRIN_DISPLAY=window: " + why;
            return nullptr;
          }
          continue;
        }
        if (input_terminal) present::term_restore::arm(STDIN_FILENO, -1);
        return std::make_unique<WindowDisplay>(screen, host, std::move(window),
                                               std::string(program),
                                               input_terminal && output_terminal);
      }
      case View::terminal: {
        if (!output_terminal) {
          error = "WABRIN_DISPLAY=terminal: standard output is not a terminal";
          return nullptr;
        }
        present::term_restore::arm(input_terminal ? STDIN_FILENO : -1, STDOUT_FILENO);
        const present::TermVariables hints{
            .term = term.value_or(""),
            .term_program = env.get("TERM_PROGRAM").value_or(""),
            .tmux = env.get("TMUX").has_value(),
        };
        const present::Hint hint = present::hint_from_environment(hints);
        const TermPlan plan = plan_terminal(term_setting, hint, input_terminal && output_terminal);
        present::Replies replies;
        if (plan.ask) {
          replies = present::query_terminal(STDIN_FILENO, STDOUT_FILENO, query_wait);
          if (!replies.typed.empty()) host.push_input(replies.typed);
        }
        present::TermViewOptions options{
            .output_fd = STDOUT_FILENO,
            .graphics = settle_terminal(plan, hint, replies),
            .graphics_width_px = replies.graphics_width_px,
            .graphics_height_px = replies.graphics_height_px,
            .before_write = [&host] { host.flush(); },
        };
        auto shown = std::make_unique<TerminalDisplay>(screen, host, options);
        if (plan.ask && !replies.device_attributes) shown->expect_late_reply();
        return shown;
      }
    }
  }
  return std::make_unique<NoView>();
}

}  // namespace platform
