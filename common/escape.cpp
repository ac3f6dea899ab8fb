#include "common/escape.h"

namespace common {
namespace {

void put_hex(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

// The length of the well-formed UTF-8 sequence at the start of `s` and its
// code point, or 0 when the bytes there are not one.
std::size_t utf8_sequence(std::string_view s, char32_t& code) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return 0;
    code = code << 6 | (byte(i) & 0x3Fu);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

bool shown_as_is(char32_t code) {
  if (code >= 0x80 && code <= 0x9F) return false;  // C1 controls: CSI, OSC...
  if (code == 0x200E || code == 0x200F || (code >= 0x2028 && code <= 0x202E) ||
      (code >= 0x2066 && code <= 0x2069))
    return false;
  return true;
}

}  // namespace

std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto first = static_cast<unsigned char>(text[0]);
    if (first >= 32 && first < 127) {
      if (first == '\\') out += '\\';
      out += text[0];
      text.remove_prefix(1);
      continue;
    }
    char32_t code = 0;
    const std::size_t length = first >= 0x80 ? utf8_sequence(text, code) : 0;
    if (length != 0 && shown_as_is(code)) {
      out.append(text.substr(0, length));
      text.remove_prefix(length);
      continue;
    }
    // A control character has all its bytes escaped; a byte that starts no
    // well-formed character only itself, and what follows is looked at afresh.
    const std::size_t escape = length != 0 ? length : 1;
    for (std::size_t i = 0; i < escape; ++i) put_hex(out, static_cast<unsigned char>(text[i]));
    text.remove_prefix(escape);
  }
  return out;
}

}  // namespace common
