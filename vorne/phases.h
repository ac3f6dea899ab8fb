#pragma once
// The phases of the plot package, each in its own file: the dialogue, the
// frame with ticks and tick values, the texts, and the curve. They work on
// the package's record and the modules it draws and talks through.

#include <span>

#include "common/fatal.h"
#include "console/console.h"
#include "kavrin/kavrin.h"
#include "video/video.h"
#include "vorne/detail.h"
#include "vorne/vorne.h"

namespace vorne::detail {

struct Package {
  const Profile& profile;
  console::Console& console;
  video::Video& video;
  kavrin::Kavrin& kavrin;
  PLTSTA& s;
};

// A misuse by the calling code that no input can cause: report and abort.
[[noreturn]] void contract_failure(const char* what);

// Element i (from 1) of a point array. In the build that declares the arrays
// with a fixed size an index beyond it is F6096 at the reading statement;
// beyond what the caller handed over is the caller's error.
class Points {
 public:
  Points(std::span<const f32> values, i32 bound) : values_(values), bound_(bound) {}
  f32 operator()(i32 i, common::SourcePos where) const {
    if (bound_ > 0 && (i < 1 || i > bound_))
      common::raise_fatal(common::err::kSubscript, common::Statement::debug, where);
    if (i < 1 || static_cast<std::size_t>(i) > values_.size())
      contract_failure("point array shorter than the point count");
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

void banner(Package& p);
void scale_dialogue(Package& p, const Points& X, const Points& Y, i32 N);
void label_dialogue(Package& p);
void frame_and_ticks(Package& p);
void labels_and_title(Package& p);
void curve(const PLTSTA& s, const Profile& profile, video::Video& video, const Points& X,
           const Points& Y, i32 N);

}  // namespace vorne::detail
