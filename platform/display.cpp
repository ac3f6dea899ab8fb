#include "platform/display.h"

namespace platform {

std::unique_ptr<Display> start_display(Screen& /*screen*/, PosixHost& /*host*/,
                                       const Environment& env, std::string& error) {
  const std::optional<std::string> display = env.get("WABRIN_DISPLAY");
  if (!display || *display == "none") return std::make_unique<Display>();
  error = "WABRIN_DISPLAY=" + *display +
          ": this build shows the screen only through WABRIN_SNAPSHOTS and WABRIN_TRACE; "
          "the terminal view and the window are not available yet (use none)";
  return nullptr;
}

}  // namespace platform
