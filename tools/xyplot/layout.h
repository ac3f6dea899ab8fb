#pragma once
// Where the plot package puts the tick values of a pair of own scales, and
// what it writes there, found by letting the package itself draw the graph
// on a display that keeps only the characters: the dialogue is answered
// with the very lines xyplot would type, so what is measured here is what
// the graph will show. Pure: nothing reaches the machine.

#include <string>
#include <vector>

#include "common/types.h"

namespace xyplot {

using common::f32;
using common::i32;

struct TickLabel {
  int column = 0;  // text cell of the first character
  int row = 0;
  std::string text;
};

struct AxisLayout {
  // False when the dialogue did not take the scales or the package stopped:
  // nothing below is meaningful then.
  bool drawn = false;
  // Every tick value, in the order written (X left to right, Y bottom up).
  std::vector<TickLabel> labels;
  // A label ran into the last column (its line break went to the output)
  // or two labels wrote into one cell.
  bool clash = false;
  i32 frame_px = 0;  // IFXR - IFXL or IFYB - IFYT
  i32 tick_px = 0;   // IXTICK or IYTICK
};

struct Layout {
  AxisLayout x;
  AxisLayout y;
};

struct OwnScales {
  f32 xmin = 0, xmax = 1, ymin = 0, ymax = 1;
  f32 xtick = 1, ytick = 1;
};

// The answer lines of the own-scales branch: the four ends, the two steps.
std::string ends_line(const OwnScales& s);
std::string ticks_line(const OwnScales& s);

Layout dry_run(const OwnScales& scales);

}  // namespace xyplot
