#pragma once
// Text from outside the program (file names, arguments, settings, input
// lines) as it may be shown in a message: whatever it holds, it cannot move
// the cursor, change the terminal's title, clear the screen, split the
// message over lines or reorder it.

#include <string>
#include <string_view>

namespace common {

// `text` with every byte that is not part of a printable UTF-8 character
// written \xHH (lower-case hex) and a backslash written \\. Escaped: the
// controls 0-31 and 127, the C1 controls U+0080-U+009F, the line and
// paragraph separators and the bidirectional controls (U+200E, U+200F,
// U+202A-U+202E, U+2066-U+2069), and every byte of a sequence that is not
// well-formed UTF-8 (stray continuation bytes, overlong forms, surrogates,
// values past U+10FFFF, cut sequences). Everything else is kept as it is.
std::string escaped(std::string_view text);

}  // namespace common
