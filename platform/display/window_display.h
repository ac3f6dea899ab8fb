#pragma once
// The window view as a running display: the emulated monitor in a desktop
// window, kept responsive while a read waits. Closing the window ends the
// program by choice, with a message and exit status 0.

#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/present/sdl/window.h"

namespace platform::display_detail {

struct WindowDisplayOptions {
  std::string program;  // names the message when the window is closed
  // The console's echo of lines typed at the terminal, or nullptr.
  OutputSink* echo = nullptr;
};

std::unique_ptr<Display> make_window_display(Screen& screen, PosixHost& host,
                                             std::unique_ptr<present::Window> window,
                                             WindowDisplayOptions options);

}  // namespace platform::display_detail
