#pragma once
// The rules an answer line passes before its fields are read, kept apart so
// they can be checked line by line for both builds.

#include <cstddef>
#include <string>

#include "common/types.h"
#include "console/console.h"

namespace console {

// An answer line from the terminal: at most 132 bytes, CR LF included.
inline constexpr std::size_t kInputLine = 132;

// From redirected input the fields see the whole line, so a value is read
// whole wherever it stands; this bounds what is held of one line (a value
// beyond it is refused with F6407 rather than cut).
inline constexpr std::size_t kWholeLineLimit = std::size_t{1} << 20;

// A list-directed value longer than this is F6103.
inline constexpr std::size_t kLongestValue = 100;

// Applies the end-of-line rules to a line as read: trailing Ctrl-Z (and NUL
// where the build strips them) removed, the missing LF appended where the
// build does, F6407 for a full terminal line without LF, F6501 for a line
// that is or ends in Ctrl-Z. Returns 0 or the error number. A line that
// was too long to hold whole (`truncated`) is left as it is.
common::i32 check_line(std::string& bytes, const Profile& profile, bool from_terminal,
                       bool truncated);

}  // namespace console
