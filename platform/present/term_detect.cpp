#include "platform/present/term_detect.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "platform/present/sixel.h"

namespace platform::present {

std::optional<TermGraphics> parse_terminal_setting(std::string_view value) {
  if (value == "sixel") return TermGraphics::sixel;
  if (value == "kitty") return TermGraphics::kitty;
  if (value == "unicode") return kDefaultCharacters;
  if (value == "blocks") return TermGraphics::blocks;
  if (value == "braille") return TermGraphics::braille;
  if (value == "ascii") return TermGraphics::ascii;
  return std::nullopt;
}

Hint hint_from_environment(const TermVariables& env) {
  // tmux 3.3 passes no sixel through, whatever the outer terminal can do.
  if (env.tmux) return Hint::characters;
  const std::string_view term = env.term;
  if (term == "dumb" || term == "linux" || term == "vt100" || term == "vt220") return Hint::ascii;
  // kitty and Ghostty show images their own way, not as sixel.
  if (term == "xterm-kitty" || term == "xterm-ghostty") return Hint::kitty;
  if (term.starts_with("screen") || term.starts_with("tmux")) return Hint::characters;
  if (term.starts_with("foot") || term.starts_with("mlterm") || term.starts_with("contour"))
    return Hint::sixel;
  const std::string_view program = env.term_program;
  if (program == "ghostty") return Hint::kitty;
  // WezTerm has both; sixel is the older, wider-spread one.
  if (program == "WezTerm" || program == "mintty" || program == "iTerm.app") return Hint::sixel;
  if (program == "Apple_Terminal" || program == "vscode") return Hint::characters;
  return Hint::ask;
}

namespace {

std::vector<int> parse_parameters(std::string_view text) {
  std::vector<int> out;
  while (true) {
    const std::size_t end = text.find(';');
    const std::string_view part = text.substr(0, end);
    int value = -1;
    // A parameter too long to be a number stays -1: it means nothing here.
    std::from_chars(part.data(), part.data() + part.size(), value);
    out.push_back(value);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

// A reply is ESC [ ? <digits and semicolons> <final>. The longest one we
// expect is well under 64 bytes; anything longer is not a reply.
constexpr std::size_t kMaxReply = 64;

void take_reply(Replies& replies, std::string_view body, char final) {
  const std::vector<int> p = parse_parameters(body);
  if (final == 'c') {
    replies.device_attributes = true;
    // The first parameter is the terminal class; the rest are features.
    for (std::size_t i = 1; i < p.size(); ++i)
      if (p[i] == 4) replies.sixel = true;
  } else if (final == 'S' && p.size() >= 4 && p[0] == 2 && p[1] == 0 && p[2] > 0 && p[3] > 0) {
    replies.graphics_width_px = p[2];
    replies.graphics_height_px = p[3];
  }
}

// A kitty graphics reply: ESC _ G, keys, ';', a message, ESC \. Error
// replies carry a message of some length; a few hundred bytes is plenty.
constexpr std::size_t kMaxGraphicsReply = 256;

void take_graphics_reply(Replies& replies, std::string_view body) {
  const std::size_t semicolon = body.find(';');
  if (semicolon == std::string_view::npos) return;
  const std::string_view keys = body.substr(0, semicolon);
  // Only the answer to our question, which carries id 31.
  bool ours = false;
  for (std::size_t at = 0; at <= keys.size();) {
    const std::size_t comma = std::min(keys.find(',', at), keys.size());
    if (keys.substr(at, comma - at) == "i=31") ours = true;
    at = comma + 1;
  }
  if (ours && body.substr(semicolon + 1) == "OK") replies.kitty = true;
}

}  // namespace

void scan_replies(Replies& replies, std::string_view bytes) {
  std::string buffer = std::move(replies.pending);
  replies.pending.clear();
  buffer.append(bytes);
  std::size_t i = 0;
  while (i < buffer.size()) {
    if (buffer[i] != '\x1b') {
      replies.typed += buffer[i++];
      continue;
    }
    std::size_t j = i + 1;
    const auto at = [&](std::size_t k) { return k < buffer.size() ? buffer[k] : '\0'; };
    if (at(j) == '_') {
      // ESC _ G keys ; message ESC \: the kitty graphics reply, as far as
      // the bytes go. Anything else is an escape the user typed.
      const std::size_t end = buffer.find('\x1b', j + 1);
      const bool graphics = j + 1 >= buffer.size() || at(j + 1) == 'G';
      if (graphics && end == std::string::npos && buffer.size() - i < kMaxGraphicsReply) {
        replies.pending = buffer.substr(i);
        return;
      }
      if (graphics && end != std::string::npos && end - i < kMaxGraphicsReply) {
        if (end + 1 >= buffer.size()) {
          replies.pending = buffer.substr(i);
          return;
        }
        if (at(end + 1) == '\\') {
          take_graphics_reply(replies, std::string_view(buffer).substr(j + 2, end - j - 2));
          i = end + 2;
          continue;
        }
      }
      replies.typed += buffer[i++];
      continue;
    }
    // Match ESC [ ? params final, as far as the bytes go.
    bool matches = true;
    if (j < buffer.size()) matches = at(j) == '[';
    if (matches && j + 1 < buffer.size()) matches = at(j + 1) == '?';
    std::size_t k = j + 2;
    while (matches && k < buffer.size() && k - i < kMaxReply &&
           ((buffer[k] >= '0' && buffer[k] <= '9') || buffer[k] == ';'))
      ++k;
    if (matches && k - i >= kMaxReply) matches = false;
    if (!matches) {
      // An escape the user typed (an arrow key...): it is theirs.
      replies.typed += buffer[i++];
      continue;
    }
    if (k >= buffer.size()) {
      replies.pending = buffer.substr(i);
      return;
    }
    const char final = buffer[k];
    if (final == 'c' || final == 'S') {
      take_reply(replies, std::string_view(buffer).substr(j + 2, k - j - 2), final);
      i = k + 1;
    } else {
      replies.typed += buffer[i++];
    }
  }
}

void finish_replies(Replies& replies) { replies.pending.clear(); }

bool sixel_fits(const TermSize& size) {
  if (size.width_px <= 0 || size.height_px <= 0) return true;
  const int row_px = size.rows > 0 ? (size.height_px + size.rows - 1) / size.rows : 0;
  return size.width_px >= kSixelWidthPx && size.height_px >= kSixelHeightPx + row_px;
}

}  // namespace platform::present
