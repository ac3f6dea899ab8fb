#pragma once
// One xyplot graph from its tables: the curves (each Y column of each file
// against that file's X), how each axis is scaled and labelled, and the
// drawing through the plot package, with a missing value breaking a curve.
//
// A break is drawn with the package's own entries: every run of points
// between missing values is a curve of its own, the first one through
// PLOTXY and each further one through OVERXY, whose pause xyplot answers
// itself without a word (only the pause after each file's last run is the
// user's, as before). A run of one point is drawn as a dot, that point
// twice, so a lone point still shows.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/xyplot/answering_host.h"
#include "tools/xyplot/axes.h"
#include "tools/xyplot/table.h"

namespace demo {
struct Package;
}

namespace xyplot {

struct Range {
  f64 min = 0, max = 0;
  std::optional<f64> step;
};

struct Curve {
  std::size_t table = 0;
  std::size_t column = 0;  // in Table::columns, from 1
};

// The extremes of the points of a curve, or of several (both values
// present), in true units; `points` is 0 when there is none, and `gaps`
// says a point lacks a value.
struct Extremes {
  f64 xlo = 0, xhi = 0, ylo = 0, yhi = 0;
  std::size_t points = 0;
  bool gaps = false;
};

std::vector<Curve> curves_of(const std::vector<Table>& tables);
// One curve; a curve without a gap costs one quick look, its extremes being
// the reader's.
Extremes extremes_of(const std::vector<Table>& tables, const Curve& curve);
// Several curves' extremes as one.
Extremes extremes_of(std::span<const Extremes> each);

// Replaces every stored value of the chosen columns by its shown value,
// store((base + value - offset) / 10^exponent), in double until stored.
// False when a value got beyond single precision, which breaks its curve.
bool show_values(std::vector<Table>& tables, const AxisPlan& x, const AxisPlan& y);

// The package's own automatic scales (AXSCAL) for the first curve with a
// point, from its points as the package would scan them.
std::optional<OwnScales> package_scales(const std::vector<Table>& tables,
                                        const std::vector<Curve>& curves);

// Draws every curve, breaking at missing values; `host` answers the pauses
// between runs. `each` is extremes_of for each curve as its values now are:
// only a curve with gaps is searched for its runs. Returns false when no
// curve has a point.
bool draw(demo::Package& package, AnsweringHost* host, const std::vector<Table>& tables,
          const std::vector<Curve>& curves, std::span<const Extremes> each, bool every_pause_quiet);

}  // namespace xyplot
