// The automatic scales take the data extremes a block at a time. Whatever
// the data, the four extremes must be the point-by-point scan's to the bit:
// the first of equal values wins, which tells +0 from -0; values that are not
// finite are passed over; values beyond the starts leave the starts. A fatal
// read beyond the bound of wabrin1 must leave the record as the point-by-point
// scan leaves it there.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "tests/unit/vorne_fixture.h"
#include "vorne/phases.h"
#include "vorne/scan.h"

namespace vorne {
namespace {

using common::bits;
using common::from_bits;
using detail::Extremes;
using testing_support::Rig;

constexpr f32 kInf = std::numeric_limits<f32>::infinity();
const f32 kScanLow = from_bits(0x7F000028u);   // +1.70142E38
const f32 kScanHigh = from_bits(0xFF000028u);  // -1.70142E38
const Extremes kStarts{.xmin = kScanLow, .ymin = kScanLow, .xmax = kScanHigh, .ymax = kScanHigh};

// The scan written the plain way: one point after the other, each extreme
// replaced only by a strictly smaller (larger) finite value.
Extremes reference_scan(Extremes e, const f32* xs, const f32* ys, std::size_t count) {
  for (std::size_t j = 0; j < count; ++j) {
    const f32 x = xs[j];
    const f32 y = ys[j];
    if (std::isfinite(x) && x < e.xmin) e.xmin = x;
    if (std::isfinite(y) && y < e.ymin) e.ymin = y;
    if (std::isfinite(x) && x > e.xmax) e.xmax = x;
    if (std::isfinite(y) && y > e.ymax) e.ymax = y;
  }
  return e;
}

void expect_same_bits(const Extremes& got, const Extremes& want) {
  EXPECT_EQ(bits(got.xmin), bits(want.xmin)) << got.xmin << " vs " << want.xmin;
  EXPECT_EQ(bits(got.ymin), bits(want.ymin)) << got.ymin << " vs " << want.ymin;
  EXPECT_EQ(bits(got.xmax), bits(want.xmax)) << got.xmax << " vs " << want.xmax;
  EXPECT_EQ(bits(got.ymax), bits(want.ymax)) << got.ymax << " vs " << want.ymax;
}

// Values drawn from a mix where every awkward kind is common: both zeros,
// NaNs of both signs, infinities, subnormals, the largest floats, the starts
// themselves and values beyond them, besides ordinary numbers. `zeros` and
// `odd` set how often a zero and an awkward value come.
class Mix {
 public:
  explicit Mix(unsigned seed) : random_(seed) {}
  f32 next(double zeros, double odd, f32 spread) {
    const double u = unit_(random_);
    if (u < zeros) return unit_(random_) < 0.5 ? 0.0f : -0.0f;
    if (u < zeros + odd) return kOdd[pick_(random_) % kOdd.size()];
    return std::uniform_real_distribution<f32>(-spread, spread)(random_);
  }
  std::mt19937& engine() { return random_; }

 private:
  static constexpr std::array<f32, 18> kOdd{
      kInf,
      -kInf,
      std::numeric_limits<f32>::quiet_NaN(),
      -std::numeric_limits<f32>::quiet_NaN(),
      std::numeric_limits<f32>::denorm_min(),
      -std::numeric_limits<f32>::denorm_min(),
      std::bit_cast<f32>(0x007FFFFFu),  // the largest subnormal
      std::bit_cast<f32>(0x807FFFFFu),
      std::numeric_limits<f32>::min(),
      std::numeric_limits<f32>::max(),
      std::numeric_limits<f32>::lowest(),
      std::bit_cast<f32>(0x7F000028u),  // the starts themselves
      std::bit_cast<f32>(0xFF000028u),
      std::bit_cast<f32>(0x7F000029u),  // one ulp beyond them
      std::bit_cast<f32>(0xFF000029u),
      std::bit_cast<f32>(0x7F000027u),  // one ulp inside
      std::bit_cast<f32>(0xFF000027u),
      std::bit_cast<f32>(0x7FA00000u),  // a signalling NaN pattern
  };
  std::mt19937 random_;
  std::uniform_real_distribution<double> unit_{0.0, 1.0};
  std::uniform_int_distribution<std::size_t> pick_;
};

// Counts around the lane and block widths of the scan, and a few long ones.
std::vector<std::size_t> counts() {
  std::vector<std::size_t> n;
  for (std::size_t k = 0; k <= 70; ++k) n.push_back(k);
  for (const std::size_t k : {127u, 128u, 129u, 255u, 256u, 257u, 1000u, 1023u, 1024u, 1025u, 4095u,
                              4096u, 4097u, 10007u})
    n.push_back(k);
  return n;
}

TEST(VorneScan, BlockScanIsThePointByPointScanForAnyData) {
  struct Flavour {
    const char* what;
    double zeros;
    double odd;
    f32 spread;
  };
  const Flavour flavours[] = {
      {.what = "ordinary values with a few odd ones", .zeros = 0.01, .odd = 0.05, .spread = 1e3f},
      {.what = "mostly zeros of both signs", .zeros = 0.9, .odd = 0.0, .spread = 1.0f},
      {.what = "zeros among tiny values", .zeros = 0.3, .odd = 0.2, .spread = 1e-38f},
      {.what = "mostly odd values", .zeros = 0.05, .odd = 0.9, .spread = 1.0f},
      {.what = "nothing finite but zeros", .zeros = 0.5, .odd = 0.5, .spread = 0.0f},
      {.what = "beyond the starts", .zeros = 0.0, .odd = 0.3, .spread = 3.4e38f},
  };
  // Beside the scan's own starts, starts that the data can tie with, to
  // hold the block scan to the whole rule: a zero start meets zeros.
  const Extremes starts[] = {
      kStarts,
      {.xmin = 0.0f, .ymin = -0.0f, .xmax = -0.0f, .ymax = 0.0f},
      {.xmin = kInf, .ymin = 1.0f, .xmax = -kInf, .ymax = -1.0f},
  };
  unsigned seed = 1;
  for (const Flavour& flavour : flavours) {
    for (const Extremes& start : starts) {
      for (const std::size_t n : counts()) {
        // Three extra values ahead of the points, so the arrays also start
        // off the vector alignment.
        Mix mix(seed++);
        std::vector<f32> X(n + 3);
        std::vector<f32> Y(n + 3);
        for (std::size_t i = 0; i < X.size(); ++i) {
          X[i] = mix.next(flavour.zeros, flavour.odd, flavour.spread);
          Y[i] = mix.next(flavour.zeros, flavour.odd, flavour.spread);
        }
        for (const std::size_t offset : {0u, 1u, 3u}) {
          SCOPED_TRACE(testing::Message() << flavour.what << ", start " << start.xmin << ", n=" << n
                                          << ", offset " << offset);
          Extremes got = start;
          detail::scan_points(got, X.data() + offset, Y.data() + offset, n);
          expect_same_bits(got, reference_scan(start, X.data() + offset, Y.data() + offset, n));
        }
      }
    }
  }
}

TEST(VorneScan, FirstZeroDecidesTheSignWhereverTheZerosLie) {
  // Positive X and negative Y around the zeros, so that zero is the least X
  // and the greatest Y: the first zero in array order is the extreme, and a
  // zero of the other sign anywhere after it changes nothing. Positions on
  // both sides of the lane and block ends.
  const std::size_t positions[] = {0, 1, 15, 16, 17, 63, 64, 65, 127, 128, 500, 998, 999};
  for (const std::size_t first : positions) {
    for (const std::size_t second : positions) {
      if (second <= first) continue;
      for (const bool minus_first : {false, true}) {
        SCOPED_TRACE(testing::Message() << "zeros at " << first << " and " << second
                                        << (minus_first ? ", -0 first" : ", +0 first"));
        std::vector<f32> X(1000, 2.5f);
        std::vector<f32> Y(1000, -2.5f);
        X[first] = minus_first ? -0.0f : 0.0f;
        X[second] = minus_first ? 0.0f : -0.0f;
        Y[first] = X[first];
        Y[second] = X[second];
        Extremes got = kStarts;
        detail::scan_points(got, X.data(), Y.data(), X.size());
        EXPECT_EQ(std::signbit(got.xmin), minus_first);
        EXPECT_EQ(std::signbit(got.ymax), minus_first);
        expect_same_bits(got, reference_scan(kStarts, X.data(), Y.data(), X.size()));
      }
    }
  }
}

Extremes record_extremes(const PLTSTA& s) {
  return {.xmin = s.XMIN, .ymin = s.YMIN, .xmax = s.XMAX, .ymax = s.YMAX};
}

TEST(VorneScan, AutomaticScalesStartFromThePointByPointExtremesInBothBuilds) {
  // Through the dialogue: the axes AXSCAL makes of the reference extremes.
  // Zeros, NaNs and infinities among ordinary values; wabrin1 stops at its
  // bound, so it runs up to 101 points here.
  const demo::Profile* const builds[] = {&demo::kWabrin, &demo::kWabrin1};
  for (const demo::Profile* build : builds) {
    for (const i32 N : {1, 2, 15, 16, 17, 33, 100, 101, 102, 1025}) {
      if (build->plot.array_bound > 0 && N > build->plot.array_bound) continue;
      SCOPED_TRACE(testing::Message() << build->module << " N=" << N);
      Mix mix(static_cast<unsigned>(N) * 7u + 3u);
      std::vector<f32> X(static_cast<std::size_t>(N));
      std::vector<f32> Y(X.size());
      for (std::size_t i = 0; i < X.size(); ++i) {
        X[i] = mix.next(0.1, 0.05, 50.0f);
        Y[i] = mix.next(0.1, 0.05, 0.5f);
        if (!std::isfinite(X[i]) || std::fabs(X[i]) > 1e6f) X[i] = kInf;
        if (!std::isfinite(Y[i]) || std::fabs(Y[i]) > 1e6f) Y[i] = -kInf;
      }
      Rig rig(*build, {"N"});
      PLTSTA& s = rig.plot.state_for_test();
      detail::Parts package{build->plot, rig.console, rig.video, rig.kavrin, s};
      detail::scale_dialogue(package, detail::Points(X, build->plot.array_bound),
                             detail::Points(Y, build->plot.array_bound), N);
      Extremes want = reference_scan(kStarts, X.data(), Y.data(), X.size());
      f32 xtick = 0;
      f32 ytick = 0;
      f32 xlo = 0;
      f32 xhi = 0;
      f32 ylo = 0;
      f32 yhi = 0;
      AXSCAL(want.xmin, want.xmax, xtick, xlo, xhi);
      AXSCAL(want.ymin, want.ymax, ytick, ylo, yhi);
      expect_same_bits(record_extremes(s), {.xmin = xlo, .ymin = ylo, .xmax = xhi, .ymax = yhi});
      EXPECT_EQ(bits(s.XTICK), bits(xtick));
      EXPECT_EQ(bits(s.YTICK), bits(ytick));
    }
  }
}

TEST(VorneScan, BeyondTheBoundOfWabrin1IsF6096WithTheRecordAsFarAsTheScanGot) {
  // The arrays hold 150 points but wabrin1 declares 101: the read of point
  // 102 stops the program, and the record keeps the extremes of points 1 to
  // 101 with their signs. Points beyond would move every extreme if read.
  struct Row {
    const char* what;
    i32 N;
    f32 fill;
  };
  const Row rows[] = {
      {.what = "one past the bound", .N = 102, .fill = 0.0f},
      {.what = "well past", .N = 150, .fill = -0.0f},
      {.what = "the largest count", .N = std::numeric_limits<i32>::max(), .fill = 1.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Mix mix(static_cast<unsigned>(row.N));
    std::vector<f32> X(150, row.fill);
    std::vector<f32> Y(150, row.fill);
    for (std::size_t i = 0; i < 101; i += 3) {
      X[i] = mix.next(0.5, 0.2, 1e-3f);
      Y[i] = -X[i];
    }
    for (std::size_t i = 101; i < X.size(); ++i) {
      X[i] = i % 2 == 0 ? -1e30f : 1e30f;
      Y[i] = -X[i];
    }
    Rig rig(demo::kWabrin1, {"N"});
    PLTSTA& s = rig.plot.state_for_test();
    detail::Parts package{demo::kWabrin1.plot, rig.console, rig.video, rig.kavrin, s};
    try {
      detail::scale_dialogue(package, detail::Points(X, demo::kWabrin1.plot.array_bound),
                             detail::Points(Y, demo::kWabrin1.plot.array_bound), row.N);
      ADD_FAILURE() << "the scan read past the bound";
    } catch (const common::FatalError& e) {
      EXPECT_EQ(e.number, common::err::F6096);
      ASSERT_TRUE(e.where.has_value());
      EXPECT_EQ(e.where->module, "vorne");
    }
    expect_same_bits(record_extremes(s), reference_scan(kStarts, X.data(), Y.data(), 101));
  }
}

}  // namespace
}  // namespace vorne
