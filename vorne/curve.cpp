// The curve: every point mapped to a pixel, held inside the frame in the
// build that clamps, and joined to the one before by a line. One pass, no
// allocation and nothing virtual per point: DRLINE hands each line's dots
// to the display as one batch.

#include <cmath>

#include "vorne/phases.h"

namespace vorne::detail {

using common::here;
namespace ck = common::ck;

void curve(const PLTSTA& s, const Profile& profile, video::Video& video, const Points& X,
           const Points& Y, i32 N) {
  // The quotient of each mapping is the same for every point. Without a
  // valid PLOTXY before (OVERXY first, or ends that coincide) it is not
  // finite, and there are no axes to draw on: the curve is left out.
  const f64 sx = scale_factor(s.IXL, s.IXR, s.XMIN, s.XMAX, here(kModule));
  const f64 sy = scale_factor(s.IYT, s.IYB, s.YMIN, s.YMAX, here(kModule));
  if (!std::isfinite(sx) || !std::isfinite(sy)) return;
  // Point 1 is read whatever N is; a caller with no points at all has
  // nothing to read.
  if (N < 1 && X.empty()) return;

  const bool clamp = profile.clamp_to_frame;
  const auto map = [&](i32 i, i32& px, i32& py) {
    const f64 x = wide(X(i, here(kModule)));
    const f64 y = wide(Y(i, here(kModule)));
    px = map_position(s.IXL, sx, s.XMIN, x);
    const i32 rise = map_position(s.IYT, sy, s.YMIN, y);
    py = ck::add(ck::sub(s.IFYB, rise, here(kModule)), s.IYT, here(kModule));
    if (clamp) {
      if (px < s.IFXL) px = s.IFXL;
      if (px > s.IFXR) px = s.IFXR;
      if (py < s.IFYT) py = s.IFYT;
      if (py > s.IFYB) py = s.IFYB;
    }
  };

  i32 from_x = 0;
  i32 from_y = 0;
  map(1, from_x, from_y);
  const i32 count = N;
  // The loop stops at `count` before its index could step past the 32-bit range.
  for (i32 i = 2; i <= count; ++i) {
    i32 to_x = 0;
    i32 to_y = 0;
    map(i, to_x, to_y);
    video.DRLINE(from_x, from_y, to_x, to_y);
    from_x = to_x;
    from_y = to_y;
    if (i == count) break;
  }
}

}  // namespace vorne::detail
