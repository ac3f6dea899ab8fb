#pragma once
// The window view as a running display: the emulated monitor in a desktop
// window, kept responsive while a read waits, and a keyboard of the
// console too (window_typing.h): a line typed in it is read as a line
// typed at a terminal. Closing the window ends the program by choice, with
// a message and exit status 0.

#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/present/sdl/window.h"

namespace platform::display_detail {

// Where the answers come from while the window is up.
enum class WindowInput : u8 {
  input_only,  // standard input alone (a pipe or a file: scripted runs)
  both,        // standard input, a terminal, and the window
  window,      // the window alone (standard input is no terminal, pipe or file)
};

struct WindowDisplayOptions {
  std::string program;  // names the message when the window is closed
  // The console's echo of lines typed at the terminal, or nullptr.
  OutputSink* echo = nullptr;
  WindowInput input = WindowInput::input_only;
};

std::unique_ptr<Display> make_window_display(Screen& screen, PosixHost& host,
                                             std::unique_ptr<present::Window> window,
                                             WindowDisplayOptions options);

}  // namespace platform::display_detail
