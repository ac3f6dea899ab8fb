#include "tools/xyplot/graph.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "demo/package.h"

namespace xyplot {
namespace {

using common::store;
using common::wide;

bool present(f32 x, f32 y) { return std::isfinite(x) && std::isfinite(y); }

// One run of points between missing values: [begin, end).
struct Run {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Whether each of the first n points has both its values, the common case:
// one look at the exponent bits, which vectorises (all ones is an infinity
// or a NaN).
bool whole(const Values& x, const Values& y, std::size_t n) {
  constexpr common::u32 kExponent = 0x7f800000u;
  constexpr std::size_t kBlock = 4096;
  for (std::size_t at = 0; at < n; at += kBlock) {
    const std::size_t end = std::min(n, at + kBlock);
    common::u32 missing = 0;
    for (std::size_t i = at; i < end; ++i) {
      missing |= static_cast<common::u32>((common::bits(x[i]) & kExponent) == kExponent);
      missing |= static_cast<common::u32>((common::bits(y[i]) & kExponent) == kExponent);
    }
    if (missing != 0) return false;
  }
  return true;
}

std::vector<Run> runs_of(const Values& x, const Values& y) {
  std::vector<Run> runs;
  const std::size_t n = std::min(x.size(), y.size());
  std::size_t i = 0;
  while (i < n) {
    while (i < n && !present(x[i], y[i])) ++i;
    if (i == n) break;
    Run run{i, i};
    while (i < n && present(x[i], y[i])) ++i;
    run.end = i;
    runs.push_back(run);
  }
  return runs;
}

// The smallest and largest stored value of a column without a missing value,
// from the extremes the reader kept: storing float(value - base) keeps the
// order, so the extremes of the stored values are the stored extremes.
f32 stored(const Column& c, f64 value) { return store(value - c.base); }

// False when a shown value is beyond single precision, which makes a gap.
bool show_column(Column& c, const AxisPlan& plan) {
  if (plan.offset == 0 && plan.exponent == 0 && c.base == 0) return true;
  // The base and the offset are both near the data, so their difference is
  // small and exact enough in double; the stored value is the rest. The
  // power is the same for every value, so it is taken once.
  const f64 shift = c.base - plan.offset;
  const f64 power = std::pow(10.0, plan.exponent >= 0 ? plan.exponent : -plan.exponent);
  bool finite = true;
  if (plan.exponent >= 0) {
    for (f32& v : c.values) {
      if (!std::isfinite(v)) continue;
      v = store((wide(v) + shift) / power);
      finite = finite && std::isfinite(v);
    }
  } else {
    for (f32& v : c.values) {
      if (!std::isfinite(v)) continue;
      v = store((wide(v) + shift) * power);
      finite = finite && std::isfinite(v);
    }
  }
  c.base = plan.offset;
  return finite;
}

}  // namespace

std::vector<Curve> curves_of(const std::vector<Table>& tables) {
  std::vector<Curve> out;
  for (std::size_t t = 0; t < tables.size(); ++t)
    for (std::size_t c = 1; c < tables[t].columns.size(); ++c) out.push_back({t, c});
  return out;
}

Extremes extremes_of(const std::vector<Table>& tables, const Curve& curve) {
  Extremes e;
  const Column& cx = tables[curve.table].columns[0];
  const Column& cy = tables[curve.table].columns[curve.column];
  const std::size_t n = std::min(cx.values.size(), cy.values.size());
  f32 axlo = std::numeric_limits<f32>::infinity(), axhi = -axlo, aylo = axlo, ayhi = -axlo;
  if (n > 0 && whole(cx.values, cy.values, n)) {
    e.points = n;
    axlo = stored(cx, cx.min);
    axhi = stored(cx, cx.max);
    aylo = stored(cy, cy.min);
    ayhi = stored(cy, cy.max);
  } else {
    e.gaps = n > 0;
    for (std::size_t i = 0; i < n; ++i) {
      const f32 x = cx.values[i];
      const f32 y = cy.values[i];
      if (!present(x, y)) continue;
      ++e.points;
      axlo = std::min(axlo, x);
      axhi = std::max(axhi, x);
      aylo = std::min(aylo, y);
      ayhi = std::max(ayhi, y);
    }
  }
  if (e.points == 0) return e;
  e.xlo = cx.base + wide(axlo);
  e.xhi = cx.base + wide(axhi);
  e.ylo = cy.base + wide(aylo);
  e.yhi = cy.base + wide(ayhi);
  return e;
}

Extremes extremes_of(std::span<const Extremes> each) {
  Extremes e;
  f64 xlo = std::numeric_limits<f64>::infinity(), xhi = -xlo, ylo = xlo, yhi = -xlo;
  for (const Extremes& c : each) {
    e.gaps = e.gaps || c.gaps;
    if (c.points == 0) continue;
    e.points += c.points;
    xlo = std::min(xlo, c.xlo);
    xhi = std::max(xhi, c.xhi);
    ylo = std::min(ylo, c.ylo);
    yhi = std::max(yhi, c.yhi);
  }
  if (e.points > 0) {
    e.xlo = xlo;
    e.xhi = xhi;
    e.ylo = ylo;
    e.yhi = yhi;
  }
  return e;
}

bool show_values(std::vector<Table>& tables, const AxisPlan& x, const AxisPlan& y) {
  bool finite = true;
  for (Table& t : tables) {
    if (t.columns.empty()) continue;
    finite = show_column(t.columns[0], x) && finite;
    for (std::size_t c = 1; c < t.columns.size(); ++c)
      finite = show_column(t.columns[c], y) && finite;
  }
  return finite;
}

std::optional<OwnScales> package_scales(const std::vector<Table>& tables,
                                        const std::vector<Curve>& curves) {
  for (const Curve& curve : curves) {
    const Values& x = tables[curve.table].columns[0].values;
    const Values& y = tables[curve.table].columns[curve.column].values;
    if (runs_of(x, y).empty()) continue;
    // The package's scan: each value on its own, a missing one passed over.
    f32 xmin = std::numeric_limits<f32>::max(), xmax = -xmin, ymin = xmin, ymax = -xmin;
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
      if (std::isfinite(x[i])) {
        xmin = std::min(xmin, x[i]);
        xmax = std::max(xmax, x[i]);
      }
      if (std::isfinite(y[i])) {
        ymin = std::min(ymin, y[i]);
        ymax = std::max(ymax, y[i]);
      }
    }
    OwnScales s;
    f32 lo = 0, hi = 0;
    vorne::AXSCAL(xmin, xmax, s.xtick, lo, hi);
    s.xmin = lo;
    s.xmax = hi;
    vorne::AXSCAL(ymin, ymax, s.ytick, lo, hi);
    s.ymin = lo;
    s.ymax = hi;
    return s;
  }
  return std::nullopt;
}

bool draw(demo::Package& package, AnsweringHost* host, const std::vector<Table>& tables,
          const std::vector<Curve>& curves, std::span<const Extremes> each,
          bool every_pause_quiet) {
  bool first = true;
  for (std::size_t k = 0; k < curves.size(); ++k) {
    const Curve& curve = curves[k];
    const Values& x = tables[curve.table].columns[0].values;
    const Values& y = tables[curve.table].columns[curve.column].values;
    const std::size_t points = std::min(x.size(), y.size());
    std::vector<Run> runs;
    if (each[k].gaps) {
      runs = runs_of(x, y);
    } else if (points > 0) {
      runs.push_back(Run{0, points});
    }
    for (std::size_t r = 0; r < runs.size(); ++r) {
      const Run& run = runs[r];
      std::span<const f32> xs(x.data() + run.begin, run.end - run.begin);
      std::span<const f32> ys(y.data() + run.begin, run.end - run.begin);
      std::array<f32, 2> dot_x{}, dot_y{};
      if (xs.size() == 1) {
        dot_x = {xs[0], xs[0]};
        dot_y = {ys[0], ys[0]};
        xs = dot_x;
        ys = dot_y;
      }
      const bool last_run = r + 1 == runs.size();
      if (host != nullptr && (every_pause_quiet || !last_run)) host->answer_next_pause();
      // The reader refuses more points than a 32-bit count holds.
      const common::i32 n = static_cast<common::i32>(xs.size());
      if (first) {
        package.plot.PLOTXY(xs, ys, n);
      } else {
        package.plot.OVERXY(xs, ys, n);
      }
      first = false;
    }
  }
  return !first;
}

}  // namespace xyplot
