#pragma once
// Puts the terminal back the way the program found it, whatever way the
// program ends: normal exit, a fatal report, or SIGINT, SIGTERM, SIGHUP or
// SIGQUIT; and while it is stopped by SIGTSTP (Ctrl-Z), after which the
// alternate screen comes back and take_continued() says the picture must be
// drawn again. It remembers the input's termios at arm() and whether the
// terminal view has the alternate screen up; restore() shows the main
// screen again, shows the cursor and restores the termios. The signal path
// uses only async-signal-safe calls and then lets the signal end the
// process as it would have.
//
// One process-wide instance, because a signal handler cannot reach any
// other.

namespace platform::present::term_restore {

// Saves the termios of `input_fd` (when it is a terminal) and installs the
// handlers. `output_fd` is where the restoring bytes go. Arming again
// replaces the descriptors and keeps the first saved termios.
void arm(int input_fd, int output_fd);

// The terminal view reports when it enters and leaves the alternate screen.
void set_alternate_screen(bool on);
// Whether pictures go as kitty-protocol images, which are deleted too.
void set_kitty_pictures(bool on);
bool alternate_screen();

// True once after the program went on from a stop: the picture is gone
// from the terminal and must be drawn again.
bool take_continued();

// Idempotent; safe to call when never armed.
void restore();

// Restores and removes the handlers (back to the defaults).
void disarm();

}  // namespace platform::present::term_restore
