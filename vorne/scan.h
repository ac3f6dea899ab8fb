#pragma once
// The data extremes of the automatic scales, taken a block at a time. The
// result is the one the point-by-point scan gives, bit for bit: a running
// extreme moves only on a strictly smaller (larger) finite value, so of equal
// values the first one in array order is kept. Equal finite floats differ in
// their bits only as +0 and -0, and that is the one case settled after the
// blocks. Reads only the arrays; never stops the program.

#include <cmath>
#include <cstddef>
#include <limits>

#include "common/types.h"

namespace vorne::detail {

struct Extremes {
  common::f32 xmin = 0;
  common::f32 ymin = 0;
  common::f32 xmax = 0;
  common::f32 ymax = 0;
};

// One point, in the order the scan takes them: both minima, then both maxima.
// A value that is not finite is passed over.
inline void scan_point(Extremes& e, common::f32 x, common::f32 y) {
  const bool x_finite = std::isfinite(x);
  const bool y_finite = std::isfinite(y);
  if (x_finite && x < e.xmin) e.xmin = x;
  if (y_finite && y < e.ymin) e.ymin = y;
  if (x_finite && x > e.xmax) e.xmax = x;
  if (y_finite && y > e.ymax) e.ymax = y;
}

// Points 0 to count - 1 of xs and ys folded into e, as scan_point would fold
// them one after the other.
void scan_points(Extremes& e, const common::f32* xs, const common::f32* ys, std::size_t count);

}  // namespace vorne::detail
