#pragma once
// The two curves the benchmarks time. The dense one is the demonstration's
// sine continued past its 101 points: consecutive points lie a few pixel
// rows apart, so each segment costs about four dots. The thin one is a
// random walk: its steps are far below a pixel, so most segments are a
// single dot. Both are deterministic, so every run draws the same picture.

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "common/types.h"

namespace bench {

using common::f32;
using common::f64;

enum class Curve { dense, thin };

struct Points {
  std::vector<f32> x;
  std::vector<f32> y;
};

// `harmonic` 2 gives the overlay of twice the frequency, as the
// demonstration draws it.
inline Points make_curve(Curve curve, std::size_t n, int harmonic = 1) {
  Points p;
  p.x.resize(n);
  p.y.resize(n);
  if (curve == Curve::dense) {
    // The demonstration's step: 2 pi / 101 with pi one ulp below its float.
    const f32 pi = common::from_bits(0x40490FDAu);
    const f32 dx = common::store(common::wide(pi) * 2.0 / 101.0);
    for (std::size_t i = 0; i < n; ++i) {
      p.x[i] = common::store(static_cast<f64>(i) * common::wide(dx));
      p.y[i] = common::store(std::sin(static_cast<f64>(harmonic) * common::wide(p.x[i])));
    }
  } else {
    std::mt19937_64 random(20261222u + static_cast<unsigned>(harmonic));
    f64 y = 0;
    for (std::size_t i = 0; i < n; ++i) {
      y += (random() & 1u) ? 1.0 : -1.0;
      p.x[i] = static_cast<f32>(i);
      p.y[i] = static_cast<f32>(y);
    }
  }
  return p;
}

}  // namespace bench
