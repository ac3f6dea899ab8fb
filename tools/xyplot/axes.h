#pragma once
// The own scales xyplot chooses for an axis so that it can be read: a round
// step (1, 2, 2.5 or 5 times a power of ten), the low end a multiple of it,
// the high end a multiple of it (or, where the last value would not fit the
// row, of a tenth of it) so that every point lies within, and as many tick
// values as fit: X values as the number writer writes them at the columns
// the package puts them, at least one blank apart and clear of the last
// column; Y values each on a row of its own with a free row between, within the
// label columns left of the frame;
// every value written exactly as the decimal it stands for, and the tick
// marks no more than three pixels from where their values lie.
//
// Values whose labels cannot be written that way (huge, tiny, or a small
// spread far from zero, which single precision would also blur) are shown
// shifted and scaled, in double precision before they are stored:
// shown = (value - offset) / 10^exponent. The axis label says so with a
// suffix: " -1.7664E9" for the offset, " E-7" for the power, both as in
// "TIME -1.7664E9 E3" meaning (TIME - 1.7664E9) / 1E3.

#include <functional>
#include <optional>
#include <string>

#include "common/types.h"
#include "tools/xyplot/layout.h"

namespace xyplot {

using common::f64;

enum class Axis { x, y };

struct AxisRequest {
  f64 lo = 0;  // the extremes of the data, true units, lo <= hi, finite
  f64 hi = 0;
  // Given by the user (true units): the ends, and the step.
  std::optional<f64> min, max, step;
};

struct AxisPlan {
  f64 offset = 0;
  int exponent = 0;
  // The own scales in shown units, as the dialogue receives them.
  f32 min = 0, max = 1, step = 1;
  int intervals = 0;
  std::string suffix;  // "" when shown = value
  // False when no choice met every rule (or the user's did not): the graph
  // is drawn, and the caller says the labels may be hard to read.
  bool readable = false;
  // The data were all one value, so the range is set around it.
  bool widened = false;

  f64 shown(f64 value) const;
};

// What the package lays out for one axis with these own scales.
using LayoutProbe = std::function<AxisLayout(Axis axis, f32 min, f32 max, f32 step)>;

// The probe that asks the package (dry_run), the other axis held at 0 to 1.
AxisLayout package_layout(Axis axis, f32 min, f32 max, f32 step);

AxisPlan choose_axis(Axis axis, const AxisRequest& request,
                     const LayoutProbe& probe = package_layout);

// A short exact text of a double for labels and notes: 1.7664E9, 20261220.
std::string short_number(f64 value);

}  // namespace xyplot
