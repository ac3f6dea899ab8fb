/*
 * Fits the 640 x 200 picture into a window and resamples it to the fitted size. place_picture
 * decides size and offset; scale_picture uses only the size, so applying the offset is left to the
 * caller.
 */
#include "platform/present/window_layout.h"

#include <algorithm>
#include <vector>

namespace platform::present {
namespace {

// The largest area of shape aspect_w : aspect_h inside width x height.
Placement largest(int width, int height, int aspect_w, int aspect_h) {
  // Width is cut to what the height allows, then height follows from it: 4:3 in 1000 x 300 gives
  // 400 x 300.
  int w = std::min(width, height * aspect_w / aspect_h);
  int h = w * aspect_h / aspect_w;
  w = std::max(w, 1);
  h = std::max(h, 1);
  return {.left = 0, .top = 0, .width = w, .height = h};
}

}  // namespace

Placement place_picture(WindowShape shape, int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  // The whole-number pair and its picture size for one step of k.
  const int step_w = shape == WindowShape::doubled ? kWidthPx : 2 * kWidthPx;        // 640 | 1280
  const int step_h = shape == WindowShape::doubled ? 2 * kHeightPx : 5 * kHeightPx;  // 400 | 1000
  // The tighter direction decides: doubled in 1500 x 900 gives k = 2, so 1280 x 800 at left 110,
  // top 50.
  const int k = std::min(width / step_w, height / step_h);
  Placement p;
  if (k >= 1) {
    p.width = step_w * k;
    p.height = step_h * k;
  } else {
    p = shape == WindowShape::doubled ? largest(width, height, 16, 10)
                                      : largest(width, height, 4, 3);
  }
  p.left = (width - p.width) / 2;
  p.top = (height - p.height) / 2;
  return p;
}

std::vector<u8> scale_picture(const Frame& frame, const Placement& placement) {
  const int w = std::max(placement.width, 1);
  const int h = std::max(placement.height, 1);
  std::vector<u8> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    // Nearest pixel: y * 200 / h stays below 200 for y < h.
    const int sy = static_cast<int>(static_cast<long long>(y) * kHeightPx / h);
    for (int x = 0; x < w; ++x) {
      // Below 640 wide some columns are skipped: at width 320 only even ones are read, so a
      // vertical line one pixel wide at an odd column disappears.
      const int sx = static_cast<int>(static_cast<long long>(x) * kWidthPx / w);
      out[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
          frame.pixels[static_cast<std::size_t>(sy * kWidthPx + sx)];
    }
  }
  return out;
}

}  // namespace platform::present
