#pragma once
// The views of the emulated screen, chosen by WABRIN_DISPLAY: a window, a
// terminal view, or none (snapshots and the trace work either way).
//
//   window    the SDL2 window, which is a keyboard of the console too;
//             needs the build to have it and a desktop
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
// on SIGINT, SIGTERM, SIGHUP and SIGQUIT, and while the program is stopped
// by SIGTSTP (the picture is drawn again when it goes on). Closing the
// window ends the program with a message and exit status 0.

#include <memory>
#include <string>
#include <string_view>

#include "console/host.h"
#include "platform/display/view_host.h"
#include "platform/display/view_plan.h"
#include "platform/environment.h"
#include "platform/host/posix_host.h"
#include "platform/screen/screen.h"

namespace platform {

// A running view. It stays registered with the screen while it lives;
// `finish` runs after the program has ended and the exit sync was marked.
class Display {
 public:
  virtual ~Display() = default;
  virtual void finish() {}
  // The host the program should talk to. A view that has to see the
  // dialogue pass (the terminal view leaves its picture before a fatal
  // report so the report stays readable) wraps `host`, and so does the
  // console's echo of typed lines; the default is `host` itself.
  virtual console::Host& console_host(PosixHost& host) { return host; }
};

// No view at all. Lines typed at a terminal are still echoed on the
// emulated screen when `echo` is set, as with every view.
class NoDisplay final : public Display {
 public:
  NoDisplay(PosixHost& host, OutputSink* echo) : console_(host, nullptr, echo), echo_(echo) {}
  console::Host& console_host(PosixHost& host) override {
    if (echo_ == nullptr) return host;
    return console_;
  }

 private:
  display_detail::ViewHost console_;
  OutputSink* echo_;
};

// The emulated screen is the same under every view: a line typed at a
// terminal (standard input one, whatever standard output is) is echoed on
// it at the cursor, as DOS echoes keyboard input on the console; a piped
// or redirected answer is not. The echo is decided here, from the host's
// own facts, for every view alike.
//
// nullptr and a message in `error` for a setting that cannot be honoured.
// `program` names the window and the messages.
std::unique_ptr<Display> start_display(Screen& screen, PosixHost& host, const Environment& env,
                                       std::string& error, std::string_view program = "wabrin");

}  // namespace platform
