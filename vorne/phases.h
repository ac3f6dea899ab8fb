#pragma once
// The phases of PLOTXY and OVERXY: the banner and the dialogue
// (dialogue.cpp), the frame with ticks and tick values (frame.cpp), the
// labels and the title (vorne.cpp, beside the entries), and the curve
// (curve.cpp). They work on the package's record and the modules it draws
// and talks through.

#include <span>

#include "common/check.h"
#include "common/fatal.h"
#include "console/console.h"
#include "kavrin/kavrin.h"
#include "video/video.h"
#include "vorne/detail.h"
#include "vorne/vorne.h"

namespace vorne::detail {

// What a phase works with: the build, the console, the video primitives,
// the number writer and the record. References only; the package owns them.
struct Parts {
  const Profile& profile;
  console::Console& console;
  video::Video& video;
  kavrin::Kavrin& kavrin;
  PLTSTA& s;
};

// Element i (from 1) of a point array. In the build that declares the arrays
// with a fixed size an index beyond it is F6096 at the reading statement;
// beyond what the caller handed over is the caller's error.
class Points {
 public:
  Points(std::span<const f32> values, i32 bound) : values_(values), bound_(bound) {}
  f32 operator()(i32 i, common::SourcePos where) const {
    if (bound_ > 0 && (i < 1 || i > bound_))
      common::raise_fatal(common::err::F6096, common::Statement::debug, where);
    common::check(i >= 1 && static_cast<std::size_t>(i) <= values_.size(),
                  "point array shorter than the point count");
    return values_[static_cast<std::size_t>(i) - 1];
  }
  bool empty() const { return values_.empty(); }
  // The last index up to `n` that operator() reads without stopping the
  // program, or 0; up to there a loop may read values() directly.
  i32 readable(i32 n) const {
    i32 last = n;
    if (bound_ > 0 && last > bound_) last = bound_;
    if (static_cast<std::size_t>(last < 0 ? 0 : last) > values_.size())
      last = static_cast<i32>(values_.size());
    return last < 0 ? 0 : last;
  }
  const f32* values() const { return values_.data(); }

 private:
  std::span<const f32> values_;
  i32 bound_;
};

void banner(Parts& p);
void scale_dialogue(Parts& p, const Points& X, const Points& Y, i32 N);
void label_dialogue(Parts& p);
void frame_and_ticks(Parts& p);
void labels_and_title(Parts& p);
void curve(const PLTSTA& s, const Profile& profile, video::Video& video, const Points& X,
           const Points& Y, i32 N);

}  // namespace vorne::detail
