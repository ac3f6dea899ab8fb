/*
 * Flattens the frame's row-major cell codes into printable ASCII lines of fixed width, so a
 * character's offset in the text gives its row and column.
 */
#include "platform/present/cell_text.h"

namespace platform {

std::string cell_text(const Frame& frame) {
  std::string out;
  // 25 rows of 81 bytes make 2025.
  out.reserve(static_cast<std::size_t>(kRows) * (kColumns + 1));
  for (std::size_t r = 0; r < static_cast<std::size_t>(kRows); ++r) {
    for (std::size_t c = 0; c < static_cast<std::size_t>(kColumns); ++c) {
      const u8 code = frame.cells[r * kColumns + c];
      if (code == 0) {
        out.push_back(' ');
      } else if (code < 32 || code > 126) {
        out.push_back('?');
      } else {
        out.push_back(static_cast<char>(code));
      }
    }
    out.push_back('\n');
  }
  return out;
}

}  // namespace platform
