#pragma once
// The picture of the screen as a PNG: 640 x 200, one-bit greyscale, lit
// pixels white. Pure: bytes in memory, no files.

#include <vector>

#include "platform/screen/screen.h"

namespace platform {

// 640 x 200, bit depth 1, greyscale, no interlace. Empty if libpng fails.
std::vector<u8> encode_png(const Frame& frame);

}  // namespace platform
