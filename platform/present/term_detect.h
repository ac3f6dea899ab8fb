#pragma once
// What the terminal can show, decided without side effects: the setting
// WABRIN_TERMINAL, the hints in the environment, the replies to the one
// query sent at start-up, and whether the sixel image fits the terminal.
// The query itself (raw mode, timeout, typed bytes kept) is in term_query.

#include <optional>
#include <string>
#include <string_view>

#include "common/types.h"

namespace platform::present {

using common::u16;
using common::u8;

enum class TermGraphics : u8 { sixel, kitty, braille, blocks, ascii };

// The characters used when no picture can be sent: quadrant blocks are in
// nearly every monospaced font, braille in fewer.
inline constexpr TermGraphics kDefaultCharacters = TermGraphics::blocks;

// WABRIN_TERMINAL: "sixel", "kitty" (the kitty graphics protocol),
// "unicode" (the default characters), "blocks", "braille" or "ascii". Anything else is no setting
// at all (nullopt); the caller reports it.
std::optional<TermGraphics> parse_terminal_setting(std::string_view value);
inline constexpr std::string_view kTerminalSettingValues =
    "sixel, kitty, unicode, blocks, braille, ascii";

// The environment variables that hint at the terminal.
struct TermVariables {
  std::string term{};          // TERM
  std::string term_program{};  // TERM_PROGRAM
  bool tmux = false;           // TMUX is set
};

enum class Hint : u8 {
  sixel,       // a terminal known to show sixel: still measured by the query
  kitty,       // one known to show kitty-protocol images (kitty, Ghostty)
  characters,  // settled: no pictures here (tmux, the Linux console...)
  ascii,       // settled: not even the block characters
  ask,         // nothing known: ask the terminal
};
Hint hint_from_environment(const TermVariables& env);

// Replies to the start-up query, picked out of the bytes read meanwhile.
struct Replies {
  bool device_attributes = false;  // the DA reply came: the wait is over
  bool sixel = false;              // ... and it lists 4
  bool kitty = false;              // the kitty graphics query was answered OK
  int graphics_width_px = 0;       // XTSMGRAPHICS geometry, 0 if none came
  int graphics_height_px = 0;
  std::string typed{};    // every byte that is not part of a reply, in order
  std::string pending{};  // the start of a reply that has not ended yet
};

// Feeds more bytes; an unfinished reply waits in `pending` for the next call.
void scan_replies(Replies& replies, std::string_view bytes);

// Ends the scan: an unfinished reply is dropped (it was never typed).
void finish_replies(Replies& replies);

// The terminal's size as TIOCGWINSZ gives it; zeros where it does not know.
struct TermSize {
  int columns = 0;
  int rows = 0;
  int width_px = 0;
  int height_px = 0;
};

// Whether the 640 x 400 image fits with one text row to spare below it,
// where the cursor goes after the image without scrolling it away. An
// unknown pixel size is trusted.
bool sixel_fits(const TermSize& size);

}  // namespace platform::present
