#pragma once
// The views of the emulated screen, chosen by WABRIN_DISPLAY: a window, a
// terminal view, or none (snapshots and the trace work either way).
//
//   window    the SDL2 window; needs the build to have it and a desktop
//   terminal  the terminal view; needs standard output to be a terminal
//   none      nothing is shown
//   unset     the window where it can open, else the terminal view when
//             standard input and output are both terminals (and TERM names
//             a real terminal), else none; a missing view is never fatal
//
// A view asked for by name that cannot start is reported through `error`
// before the dialogue, and the launcher ends with exit status 2; so is a
// bad WABRIN_TERMINAL or WABRIN_WINDOW. The terminal view may ask the
// terminal one question before the first prompt; bytes typed meanwhile go
// back to the host. The terminal is restored on exit, on a fatal report and
// on SIGINT, SIGTERM, SIGHUP and SIGQUIT. Closing the window ends the
// program with a message and exit status 0.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/host.h"
#include "platform/environment.h"
#include "platform/host/posix_host.h"
#include "platform/present/term_detect.h"
#include "platform/screen/screen.h"

namespace platform {

// A running view. It stays registered with the screen while it lives;
// `finish` runs after the program has ended and the exit sync was marked.
class Display {
 public:
  virtual ~Display() = default;
  virtual void finish() {}
  // The host the program should talk to. A view that has to see the
  // dialogue pass (the window echoes typed answers on the screen; the
  // terminal view leaves its picture before a fatal report so the report
  // stays readable) wraps `host`; the default is `host` itself.
  virtual console::Host& console_host(PosixHost& host) { return host; }
};

// nullptr and a message in `error` for a setting that cannot be honoured.
// `program` names the window and the messages.
std::unique_ptr<Display> start_display(Screen& screen, PosixHost& host, const Environment& env,
                                       std::string& error, std::string_view program = "wabrin");

namespace display_detail {

enum class View : common::u8 { none, terminal, window };

// WABRIN_DISPLAY: nullopt for a bad value; `named` false for unset/"auto".
struct ViewSetting {
  bool named = false;
  View view = View::none;
};
std::optional<ViewSetting> parse_view_setting(const std::optional<std::string>& value);

struct Facts {
  bool window_built_in = false;
  bool desktop = false;  // DISPLAY or WAYLAND_DISPLAY is set
  bool input_terminal = false;
  bool output_terminal = false;
  bool term_known = false;  // TERM is set and is not "dumb"
};

// The views to try, in order; a named view is the only one.
std::vector<View> views_to_try(const ViewSetting& setting, const Facts& facts);

// How the terminal view draws, before and after the start-up question.
struct TermPlan {
  present::TermGraphics graphics = present::kDefaultCharacters;
  bool ask = false;  // put the question to the terminal first
};
TermPlan plan_terminal(const std::optional<present::TermGraphics>& setting, present::Hint hint,
                       bool can_ask);
present::TermGraphics settle_terminal(const TermPlan& plan, present::Hint hint,
                                      const present::Replies& replies);

// The host the program talks to while a view is up: everything goes to
// `host`, with the two things a view must see on the way. `before_error`
// runs before each write to standard error; `answers`, when set, receives
// every line read (after any late reply to the start-up question is taken
// out).
class ViewHost final : public console::Host {
 public:
  ViewHost(console::Host& host, std::function<void()> before_error, OutputSink* answers);

  console::ReadStatus read_line(std::string& line, std::size_t max) override;
  void release_input() override;
  void write(console::Stream stream, std::string_view bytes) override;
  void flush() override;
  bool is_terminal(console::Stream stream) const override;
  int run_command(const std::string& program, std::span<const std::string> args) override;
  std::optional<std::string> environment(std::string_view name) const override;

  // The start-up question went unanswered in time: a reply that comes
  // later is taken out of the lines read, so it is never read as an answer.
  void expect_late_reply() { late_reply_ = true; }

 private:
  console::Host& host_;
  std::function<void()> before_error_;
  OutputSink* answers_;
  bool late_reply_ = false;
};

}  // namespace display_detail
}  // namespace platform
