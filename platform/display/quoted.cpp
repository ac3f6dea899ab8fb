/*
 * Spells a string out in printable ASCII, one byte at a time.
 */
#include "platform/display/quoted.h"

namespace platform::display_detail {

std::string quoted(const std::string& value) {
  std::string out;
  for (const char c : value) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u < 127) {
      out += c;
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      // Byte 27 splits into 1 and 11, giving \x1b.
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

}  // namespace platform::display_detail
