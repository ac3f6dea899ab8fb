#pragma once
// The picture of the screen as a PNG: 640 x 200, one-bit greyscale, lit
// pixels white. Pure: bytes in memory, no files.

#include <vector>

#include "platform/screen/screen.h"

namespace platform {

// 640 x 200, bit depth 1, greyscale, no interlace. Empty if libpng fails.
std::vector<u8> encode_png(const Frame& frame);

// The same picture with every pixel repeated `across` times in its row and
// every row `down` times (1 to 16 each): 640 x 400 is the screen as the
// window and the sixel view show it.
std::vector<u8> encode_png(const Frame& frame, int across, int down);

}  // namespace platform
