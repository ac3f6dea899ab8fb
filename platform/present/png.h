#pragma once
// The picture of the screen as a PNG: one-bit greyscale, lit pixels white. Pure: bytes in memory,
// no files.

#include <vector>

#include "platform/screen/screen.h"

namespace platform {

enum class PngRows : u8 {
  as_is,    // 640 x 200, the screen itself
  doubled,  // 640 x 400, every row twice, for pictures shown on a terminal
};

// Bit depth 1, greyscale, no interlace. Empty if libpng fails.
std::vector<u8> encode_png(const Frame& frame, PngRows rows = PngRows::as_is);

}  // namespace platform
