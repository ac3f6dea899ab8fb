/*
 * Turns each key into bytes to echo and an edit of line_, the only state kept between keys; Enter
 * hands the line over and empties it.
 */
#include "platform/display/window_typing.h"

namespace platform::display_detail {

TypedKey WindowTyping::take(char key) {
  TypedKey out;
  switch (key) {
    case '\r':
      out.echo = "\r\n";
      out.line = line_ + "\r\n";
      line_.clear();
      return out;
    case '\b':
      if (line_.empty()) return out;
      // The mark took two cells, "^Z"; a character one.
      out.echo = line_.back() == '\x1a' ? "\b\b  \b\b" : "\b \b";
      line_.pop_back();
      return out;
    case '\x03':
      out.echo = "^C\r\n";
      out.interrupt = true;
      line_.clear();
      return out;
    default: break;
  }
  const bool printable = key >= 32 && key <= 126;
  // A full line still obeys Enter, Backspace and Ctrl-C, handled above; the Ctrl-Z mark counts as
  // one character.
  if ((!printable && key != '\x1a') || line_.size() >= kWindowLineCharacters) return out;
  line_ += key;
  out.echo = key == '\x1a' ? std::string("^Z") : std::string(1, key);
  return out;
}

}  // namespace platform::display_detail
