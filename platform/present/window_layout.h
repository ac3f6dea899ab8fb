#pragma once
// The window's geometry and scaling, apart from any window: where the
// picture goes in a window of a given size, and the picture at that size.
// Pure, so the SDL window, the build without it and the tests share them.

#include <vector>

#include "platform/screen/screen.h"

namespace platform::present {

enum class WindowShape : u8 {
  doubled,     // 640 x 400 and whole multiples: every row twice (16:10)
  four_three,  // the shape of the PC's monitor: rows 2.5 times as tall as wide
};

// Where the picture goes inside a window of `width` x `height` pixels.
struct Placement {
  int left = 0;
  int top = 0;
  int width = kWidthPx;
  int height = 2 * kHeightPx;
};

// Whole-number scale pairs where they fit: (k, 2k) for the doubled shape;
// (2k, 5k), within 4.2% of 4:3, for the other. A 4:3 window too small for
// (2, 5) gets the largest exact 4:3 area instead, still nearest-pixel.
// Always centred; never empty.
Placement place_picture(WindowShape shape, int width, int height);

// The picture as the window shows it at `placement`'s size: one byte per
// pixel (0 or 1), row-major, `placement.width` x `placement.height`.
std::vector<u8> scale_picture(const Frame& frame, const Placement& placement);

}  // namespace platform::present
