#pragma once
// The plot package: the persistent record PLTSTA and the three entries.
// PLOTXY holds the scale and label dialogue on the console, draws the framed
// graph with ticks, tick values, labels, title and the curve, and pauses;
// OVERXY draws one more curve on the same axes and pauses; PLTEND returns to
// text mode. The arrays are only read, indexed from 1, and not kept.

#include <array>
#include <span>

#include "common/types.h"
#include "console/console.h"
#include "kavrin/kavrin.h"
#include "video/video.h"

namespace vorne {

using common::f32;
using common::i32;

struct Profile {
  bool banner = true;          // banner (wabrin) or " NEW GRAPH" / " ENTER COMMAND"
  i32 title_length = 24;       // 24 (wabrin) or 16 (wabrin1)
  bool has_ltitle = true;      // LTITLE holds the title length (wabrin); without it
                               // (wabrin1) the title is written LABLEN long
  i32 title_column = 28;       // 28 (wabrin) or 30 (wabrin1)
  bool clamp_to_frame = true;  // points held inside the frame (wabrin only)
  i32 array_bound = 0;         // declared size of X and Y; 0 = no bound (wabrin)
};

// The static record of the package; zero at program start.
struct PLTSTA {
  i32 IXL = 0, IYT = 0, IXR = 0, IYB = 0;
  i32 IFXL = 0, IFXR = 0, IFYT = 0, IFYB = 0;
  f32 XMIN = 0, XMAX = 0, YMIN = 0, YMAX = 0;
  f32 XTICK = 0, YTICK = 0;
  i32 IXTICK = 0, IYTICK = 0;
  f32 AXLO = 0, AXHI = 0;
  i32 LABLEN = 0, LTITLE = 0;
  std::array<char, 16> XLABEL{};
  std::array<char, 16> YLABEL{};
  std::array<char, 24> TITLE{};  // wabrin1 uses the first 16
  char ANS = 0;
};

// AXSCAL: data extremes of one axis to axis ends and a tick step. Shared by
// both builds. May swap AMIN and AMAX in the caller's variables.
void AXSCAL(f32& AMIN, f32& AMAX, f32& TICK, f32& SMIN, f32& SMAX);

class Vorne {
 public:
  Vorne(Profile profile, console::Console& console, video::Video& video, kavrin::Kavrin& kavrin);

  // X and Y hold the points; element 1 is X[0]. Both must hold at least
  // max(N, 1) elements in the build without a declared bound.
  void PLOTXY(std::span<const f32> X, std::span<const f32> Y, const i32& N);
  void OVERXY(std::span<const f32> X, std::span<const f32> Y, const i32& N);
  void PLTEND();

  const PLTSTA& state() const { return s_; }
  PLTSTA& state_for_test() { return s_; }

 private:
  Profile profile_;
  console::Console& console_;
  video::Video& video_;
  kavrin::Kavrin& kavrin_;
  PLTSTA s_;
};

}  // namespace vorne
