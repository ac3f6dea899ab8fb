#pragma once
// The number writer: one single-precision real as short decimal text (no
// exponent, about four significant digits) at the text cursor of the
// graphics screen, through WRSTR (sign, point) and WRINT (digit groups).
// Two builds: `wabrin` rounds the digits after the point, `wabrin1`
// truncates them. Its integer arithmetic is checked (F6099, module kavrin),
// though no argument, finite or not, can make it overflow.

#include "common/types.h"
#include "video/video.h"

namespace kavrin {

using common::f32;
using common::i32;

struct Profile {
  bool round_fraction = true;    // the digits after the point: rounded (wabrin) or
                                 // truncated (wabrin1)
  bool power_of_ten_fix = true;  // the zero-count corrections near 0.1 ... 0.00001
};

class Kavrin {
 public:
  Kavrin(Profile profile, video::Video& video) : profile_(profile), video_(video) {}

  void KAVRIN(const f32& x);

 private:
  Profile profile_;
  video::Video& video_;
};

}  // namespace kavrin
