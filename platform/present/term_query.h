#pragma once
// The one question put to the terminal at start-up, before the first
// prompt: whether it shows kitty-protocol images, its sixel area
// (XTSMGRAPHICS) and its device attributes, sent in that order because
// every terminal answers the last and its reply ends the wait. The terminal is in non-canonical
// mode without echo meanwhile and gets its termios back afterwards (also on a signal, through
// term_restore). Whatever the user typed meanwhile is in `typed`, for the
// first console read.

#include <chrono>
#include <optional>
#include <string_view>

#include "platform/present/term_detect.h"

namespace platform::present {

inline constexpr std::string_view kTerminalQuery =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[?2;1;0S\x1b[c";

// Short enough not to be noticed at start-up when no answer comes, long
// enough for a terminal at the far end of a network connection.
inline constexpr std::chrono::milliseconds kQueryTimeout{300};

// WABRIN_QUERY_WAIT: the wait in milliseconds, 1 to 60000, instead of the
// 300 above. It is there for tests, which need the terminal held raw long
// enough to act while it is; nullopt for anything else.
std::optional<std::chrono::milliseconds> parse_query_wait(std::string_view value);

// Both descriptors must be the terminal. Never fails: a terminal that does
// not answer gives empty replies once the timeout has passed.
Replies query_terminal(int input_fd, int output_fd,
                       std::chrono::milliseconds timeout = kQueryTimeout);

}  // namespace platform::present
