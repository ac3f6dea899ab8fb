#pragma once
// The views of the emulated screen chosen by WABRIN_DISPLAY: a terminal view
// or a window, or none (snapshots and the trace work either way). Starting a
// view validates its settings; a bad one is reported through `error` before
// the program starts, and the launcher ends with exit status 2.

#include <memory>
#include <string>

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
};

// nullptr and a message in `error` for a setting that cannot be honoured.
std::unique_ptr<Display> start_display(Screen& screen, PosixHost& host, const Environment& env,
                                       std::string& error);

}  // namespace platform
