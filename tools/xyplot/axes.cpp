#include "tools/xyplot/axes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace xyplot {
namespace {

using common::store;
using common::wide;

// The pixel spans of the package's fixed plot area.
constexpr f64 kXSpanPx = 543;
constexpr f64 kYSpanPx = 151;
// Tick marks may stand this far from where their values lie.
constexpr f64 kMaxDriftPx = 3;
// The last column, which a label must never reach.
constexpr int kLastColumn = 79;
constexpr int kYRowsApart = 2;
constexpr std::size_t kLabelLength = 16;
constexpr f32 kInfinity = std::numeric_limits<f32>::infinity();
// A simpler way of showing the values is kept when it gives this many
// intervals; otherwise the one that gives most.
constexpr int kEnoughIntervals = 5;
constexpr int kMostIntervals = 80;
// Magnitudes shown as they are; beyond them the labels grow long or lose
// their digits.
constexpr f64 kSmallest = 1e-3;
constexpr f64 kLargest = 1e5;

f64 power10(int e) { return std::pow(10.0, static_cast<f64>(e)); }

int floor_log10(f64 v) { return static_cast<int>(std::floor(std::log10(v))); }

struct Transform {
  f64 offset = 0;
  int exponent = 0;
  f64 apply(f64 v) const {
    const f64 d = v - offset;
    return exponent >= 0 ? d / power10(exponent) : d * power10(-exponent);
  }
};

struct Candidate {
  bool found = false;
  f32 min = 0, max = 0, step = 0;
  int intervals = 0;
  bool strict = false;  // the high end is a multiple of the step
};

bool better(const Candidate& a, const Candidate& b) {
  if (!b.found) return a.found;
  if (!a.found) return false;
  if (a.intervals != b.intervals) return a.intervals > b.intervals;
  if (a.strict != b.strict) return a.strict;
  return wide(a.max) - wide(a.min) < wide(b.max) - wide(b.min);
}

// Whether the package's layout for these scales meets every rule.
bool meets_rules(Axis axis, const AxisLayout& layout, f64 min, f64 max, f64 step, int intervals) {
  if (!layout.drawn || layout.clash) return false;
  if (static_cast<int>(layout.labels.size()) != intervals + 1) return false;
  for (std::size_t k = 0; k < layout.labels.size(); ++k) {
    const TickLabel& label = layout.labels[k];
    if (axis == Axis::x && label.column + static_cast<int>(label.text.size()) > kLastColumn)
      return false;
    // A free row between two Y values, so the column reads as a scale.
    if (axis == Axis::y && k > 0 && layout.labels[k - 1].row - label.row < kYRowsApart)
      return false;
    // Written exactly as the decimal it stands for.
    char* end = nullptr;
    const f64 written = std::strtod(label.text.c_str(), &end);
    if (end == label.text.c_str() || *end != '\0') return false;
    const f64 meant = min + static_cast<f64>(k) * step;
    if (std::fabs(written - meant) > step * 1e-6) return false;
  }
  // The marks are a whole number of pixels apart, so they fall behind the
  // values they stand for by the truncated part of each step.
  const f64 span_px = axis == Axis::x ? kXSpanPx : kYSpanPx;
  const f64 last_px = static_cast<f64>(intervals) * step / (max - min) * span_px;
  const f64 mark_px = static_cast<f64>(intervals) * static_cast<f64>(layout.tick_px);
  return std::fabs(last_px - mark_px) <= kMaxDriftPx;
}

// The best scales for shown values lo..hi.
Candidate best_scales(Axis axis, f64 lo, f64 hi, const AxisRequest& request, const Transform& t,
                      const LayoutProbe& probe) {
  const bool fixed_ends = request.min && request.max;
  std::vector<f64> steps;
  if (request.step) {
    steps.push_back(t.apply(*request.step) - t.apply(0));
  } else {
    const f64 range = hi - lo;
    const int first = floor_log10(range / kMostIntervals);
    const int last = floor_log10(range) + 1;
    for (int k = first; k <= last; ++k)
      for (const f64 m : {1.0, 2.0, 2.5, 5.0}) steps.push_back(m * power10(k));
  }
  Candidate best;
  for (const f64 step : steps) {
    if (!(step > 0) || !std::isfinite(step)) continue;
    f64 min = lo;
    f64 strict_max = hi;
    if (!fixed_ends) {
      f64 i0 = std::floor(lo / step);
      if ((i0 + 1) * step <= lo) i0 += 1;
      f64 i1 = std::ceil(hi / step);
      if ((i1 - 1) * step >= hi) i1 -= 1;
      if (i1 <= i0) i1 = i0 + 1;
      min = i0 * step;
      strict_max = i1 * step;
    }
    const f64 whole = std::floor((strict_max - min) / step * (1 + 1e-12));
    if (whole < 1 || whole > kMostIntervals) continue;
    const int intervals = static_cast<int>(whole);
    if (best.found && intervals < best.intervals) continue;
    // The high end as a multiple of the step, else a tenth of a step on at
    // a time until the last value fits (the data end below it either way).
    const int tenths = fixed_ends ? 1 : 10;
    for (int j = 0; j < tenths; ++j) {
      const f64 max = strict_max + (j == 0 ? 0.0 : static_cast<f64>(j) * step / 10);
      Candidate c{.found = true,
                  .min = store(min),
                  .max = store(max),
                  .step = store(step),
                  .intervals = intervals,
                  .strict = j == 0 && !fixed_ends};
      if (!std::isfinite(c.min) || !std::isfinite(c.max) || !(c.step > 0) || !(c.max > c.min))
        break;
      if (!better(c, best)) break;
      if (meets_rules(axis, probe(axis, c.min, c.max, c.step), min, max, step, intervals)) {
        best = c;
        break;
      }
    }
  }
  return best;
}

// Whether single precision keeps the shown values apart to a quarter pixel.
bool precise_enough(f64 lo, f64 hi) {
  const f32 magnitude = store(std::max(std::fabs(lo), std::fabs(hi)));
  const f64 ulp =
      wide(std::nextafter(magnitude, std::numeric_limits<f32>::infinity())) - wide(magnitude);
  return ulp * kXSpanPx * 4 <= hi - lo;
}

bool short_labels(f64 lo, f64 hi) {
  const f64 magnitude = std::max(std::fabs(lo), std::fabs(hi));
  return magnitude >= kSmallest && magnitude < kLargest;
}

std::vector<Transform> transforms(f64 lo, f64 hi) {
  std::vector<Transform> out;
  const auto add = [&](Transform t) {
    for (const Transform& o : out)
      if (o.offset == t.offset && o.exponent == t.exponent) return;
    out.push_back(t);
  };
  const auto add_scaled = [&](f64 offset) {
    add({offset, 0});
    const f64 magnitude = std::max(std::fabs(lo - offset), std::fabs(hi - offset));
    if (magnitude > 0 && std::isfinite(magnitude)) {
      const int e = floor_log10(magnitude);
      add({offset, e});
      add({offset, 3 * static_cast<int>(std::floor(e / 3.0))});
    }
  };
  add_scaled(0);
  // A spread small beside its distance from zero: shown from a round
  // number near the data, one or two powers of ten above the spread.
  if (lo > 0 || hi < 0) {
    const int p = static_cast<int>(std::ceil(std::log10(hi - lo)));
    for (const int q : {p, p + 1}) {
      const f64 unit = power10(q);
      f64 offset = lo > 0 ? std::floor(lo / unit) * unit : std::ceil(hi / unit) * unit;
      if (offset == 0 || !std::isfinite(offset)) continue;
      // The double nearest to the decimal it stands for, so that the label
      // can say it in a few digits.
      const int digits = floor_log10(std::fabs(offset)) - q + 1;
      char text[64];
      std::snprintf(text, sizeof text, "%.*e", std::clamp(digits - 1, 0, 17), offset);
      offset = std::strtod(text, nullptr);
      add_scaled(offset);
    }
  }
  return out;
}

std::string suffix_of(const Transform& t) {
  std::string suffix;
  if (t.offset > 0) suffix += " -" + short_number(t.offset);
  if (t.offset < 0) suffix += " +" + short_number(-t.offset);
  if (t.exponent != 0) suffix += " E" + std::to_string(t.exponent);
  return suffix;
}

}  // namespace

f64 AxisPlan::shown(f64 value) const { return Transform{offset, exponent}.apply(value); }

AxisLayout package_layout(Axis axis, f32 min, f32 max, f32 step) {
  OwnScales s;
  if (axis == Axis::x) {
    s.xmin = min;
    s.xmax = max;
    s.xtick = step;
    return dry_run(s).x;
  }
  s.ymin = min;
  s.ymax = max;
  s.ytick = step;
  return dry_run(s).y;
}

std::string short_number(f64 value) {
  for (int precision = 1; precision <= 17; ++precision) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*E", precision - 1, value);
    if (std::strtod(buffer, nullptr) != value) continue;
    const std::string text = buffer;
    const std::size_t e_at = text.find('E');
    std::string mantissa = text.substr(0, e_at);
    const int e = std::atoi(text.c_str() + e_at + 1);
    if (mantissa.find('.') != std::string::npos) {
      while (mantissa.back() == '0') mantissa.pop_back();
      if (mantissa.back() == '.') mantissa.pop_back();
    }
    // Whole numbers of up to nine digits read best as they are.
    if (std::fabs(value) < 1e9 && value == std::floor(value)) {
      char whole[32];
      std::snprintf(whole, sizeof whole, "%.0f", value);
      if (std::string(whole).size() <= mantissa.size() + 3 || e < 4) return whole;
    }
    if (e == 0) return mantissa;
    return mantissa + "E" + std::to_string(e);
  }
  return "0";
}

AxisPlan choose_axis(Axis axis, const AxisRequest& request, const LayoutProbe& probe) {
  AxisPlan plan;
  const bool fixed_ends = request.min && request.max;
  f64 lo = fixed_ends ? *request.min : request.lo;
  f64 hi = fixed_ends ? *request.max : request.hi;
  if (!fixed_ends && !(hi > lo)) {
    // One value: a range around it, a tenth of it on each side (1 for 0).
    const f64 half = lo == 0 ? 1 : std::fabs(lo) / 10;
    hi = lo + half;
    lo -= half;
    plan.widened = true;
  }
  const std::vector<Transform> all = transforms(lo, hi);
  Candidate chosen;
  Transform chosen_t = all.front();
  const auto usable = [&](const Transform& t, bool strict) {
    const f64 slo = t.apply(lo);
    const f64 shi = t.apply(hi);
    if (!(shi > slo) || !std::isfinite(slo) || !std::isfinite(shi)) return false;
    if (strict && (!short_labels(slo, shi) || !precise_enough(slo, shi))) return false;
    // The label must hold the whole suffix.
    return suffix_of(t).size() <= kLabelLength;
  };
  if (fixed_ends) {
    // Ends the user gave are kept as asked: only the way of showing them
    // is chosen, by their size alone, and a step where none is given.
    for (const Transform& t : all) {
      if (usable(t, true)) {
        chosen_t = t;
        break;
      }
    }
    chosen = best_scales(axis, chosen_t.apply(lo), chosen_t.apply(hi), request, chosen_t, probe);
  } else {
    // The ways that keep labels short and the values apart first; a
    // simpler way wins when it gives enough intervals, else the one that
    // gives most.
    for (const bool strict : {true, false}) {
      for (const Transform& t : all) {
        if (!usable(t, strict)) continue;
        const Candidate c = best_scales(axis, t.apply(lo), t.apply(hi), request, t, probe);
        if (c.found && (!chosen.found || c.intervals > chosen.intervals)) {
          chosen = c;
          chosen_t = t;
        }
        if (chosen.found && chosen.intervals >= kEnoughIntervals) break;
      }
      if (chosen.found) break;
    }
  }
  plan.readable = chosen.found;
  if (!chosen.found && !fixed_ends) {
    // The values must at least stay apart in single precision.
    for (const Transform& t : all) {
      if (usable(t, false) && precise_enough(t.apply(lo), t.apply(hi))) {
        chosen_t = t;
        break;
      }
    }
  }
  if (!chosen.found) {
    // Nothing meets the rules: about five steps, drawn as the package
    // writes them.
    const f64 slo = chosen_t.apply(lo);
    const f64 shi = chosen_t.apply(hi);
    const f64 step = request.step ? chosen_t.apply(*request.step) - chosen_t.apply(0)
                                  : power10(floor_log10((shi - slo) / 5));
    chosen.min = store(request.min ? slo : std::floor(slo / step) * step);
    chosen.max = store(request.max ? shi : std::ceil(shi / step) * step);
    chosen.step = store(step);
    if (!(chosen.max > chosen.min)) chosen.max = std::nextafter(chosen.min, kInfinity);
    chosen.intervals = static_cast<int>((wide(chosen.max) - wide(chosen.min)) / step);
  }
  plan.offset = chosen_t.offset;
  plan.exponent = chosen_t.exponent;
  plan.min = chosen.min;
  plan.max = chosen.max;
  plan.step = chosen.step;
  plan.intervals = chosen.intervals;
  plan.suffix = suffix_of(chosen_t);
  return plan;
}

}  // namespace xyplot
