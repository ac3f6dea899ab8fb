#pragma once
// The terminal view as a running display: the picture on the terminal's
// alternate screen while graphics mode is on, redrawn when the terminal is
// resized while a read waits, and gone before a fatal report is written
// to the same terminal.

#include <memory>

#include "platform/display.h"
#include "platform/present/term_view.h"

namespace platform::display_detail {

struct TerminalDisplayOptions {
  present::TermViewOptions view;
  // The console's echo of lines typed at the terminal, or nullptr.
  OutputSink* echo = nullptr;
  // The start-up question went unanswered in time.
  bool late_reply = false;
};

std::unique_ptr<Display> make_terminal_display(Screen& screen, PosixHost& host,
                                               TerminalDisplayOptions options);

}  // namespace platform::display_detail
