// The vorne X-Y plotting package for C++ programs: the entries of
// vorne/plot.h over std::span. The point count is the shorter array's
// length; arrays longer than a 32-bit count are refused before anything is
// drawn (std::length_error).
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>

#include "vorne/plot.h"

namespace vorne {

namespace detail {
inline std::int32_t point_count(std::span<const float> x, std::span<const float> y) {
  const std::size_t n = std::min(x.size(), y.size());
  if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw std::length_error("vorne: more points than a 32-bit count holds");
  return static_cast<std::int32_t>(n);
}
}  // namespace detail

inline void plotxy(std::span<const float> x, std::span<const float> y) {
  vorne_plotxy(x.data(), y.data(), detail::point_count(x, y));
}
inline void overxy(std::span<const float> x, std::span<const float> y) {
  vorne_overxy(x.data(), y.data(), detail::point_count(x, y));
}
inline void pltend() { vorne_pltend(); }

}  // namespace vorne
