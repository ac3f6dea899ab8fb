// The curve: every point mapped to a pixel, held inside the frame in the
// build that clamps, and joined to the one before by a line. One pass, no
// allocation and nothing virtual per point: DRLINE hands each line's dots
// to the display as one batch.

#include <algorithm>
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
  // The record's fields as locals: DRLINE is out of line, and every field
  // read through `s` would be fetched again after each call.
  const i32 IXL = s.IXL;
  const i32 IYT = s.IYT;
  const i32 IFXL = s.IFXL;
  const i32 IFXR = s.IFXR;
  const i32 IFYT = s.IFYT;
  const i32 IFYB = s.IFYB;
  const f32 XMIN = s.XMIN;
  const f32 YMIN = s.YMIN;
  const auto place = [&](f64 x, f64 y, i32& px, i32& py) {
    px = map_position(IXL, sx, XMIN, x);
    const i32 rise = map_position(IYT, sy, YMIN, y);
    py = ck::add(ck::sub(IFYB, rise, here(kModule)), IYT, here(kModule));
    if (clamp) {
      if (px < IFXL) px = IFXL;
      if (px > IFXR) px = IFXR;
      if (py < IFYT) py = IFYT;
      if (py > IFYB) py = IFYB;
    }
  };
  const auto map = [&](i32 i, i32& px, i32& py) {
    const f64 x = wide(X(i, here(kModule)));
    const f64 y = wide(Y(i, here(kModule)));
    place(x, y, px, py);
  };

  i32 from_x = 0;
  i32 from_y = 0;
  map(1, from_x, from_y);
  const i32 count = N;
  // Up to `readable` no read can fail, so those points are taken straight
  // from the arrays; a point beyond it goes through the checked read, which
  // stops the program there exactly as before.
  const i32 readable = std::min(X.readable(count), Y.readable(count));
  const f32* const xs = X.values();
  const f32* const ys = Y.values();
  if (readable >= 2) {
    for (i32 i = 2;; ++i) {
      i32 to_x = 0;
      i32 to_y = 0;
      place(wide(xs[i - 1]), wide(ys[i - 1]), to_x, to_y);
      video.DRLINE(from_x, from_y, to_x, to_y);
      from_x = to_x;
      from_y = to_y;
      if (i == readable) break;  // before i could step past the 32-bit range
    }
  }
  if (readable >= count) return;
  for (i32 i = std::max(readable, 1) + 1;; ++i) {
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
