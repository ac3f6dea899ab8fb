#pragma once
// Keys typed in the window as console input: the line editing of the PC's
// console. A printable character is echoed at the cursor and kept, Backspace
// takes the last one back (off the screen too), Enter ends the line (CR LF,
// as a terminal's line reads), Ctrl-Z is kept as the end-of-input mark and
// shown "^Z" (Ctrl-Z, then Enter, ends the input, as on the PC), Ctrl-C
// stops the program as at a terminal. A line holds what a terminal line
// holds: 130 characters before its CR LF; more are not taken.
//
// Pure: the caller echoes the bytes and hands the lines to the console.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::display_detail {

inline constexpr std::size_t kWindowLineCharacters = 130;

struct TypedKey {
  std::string echo;  // bytes for the screen's teletype
  std::string line;  // a whole line ended by this key (with CR LF), or empty
  bool interrupt = false;
};

class WindowTyping {
 public:
  TypedKey take(char key);
  // The line typed so far, not yet ended.
  const std::string& partial() const { return line_; }

 private:
  std::string line_;
};

}  // namespace platform::display_detail
