// The curve maps its points a block at a time. Every line must still be the
// one the point-by-point mapping gives, across block ends, for any value;
// and an overflow of the vertical flip must stop the program at its point,
// with every line before it drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "common/checked.h"
#include "tests/unit/vorne_fixture.h"
#include "vorne/phases.h"

namespace vorne {
namespace {

using common::f64;
using testing_support::Rig;

void set_axes(PLTSTA& s, i32 bottom) {
  s.IXL = 64;
  s.IYT = 16;
  s.IXR = 607;
  s.IYB = 167;
  s.IFXL = 64;
  s.IFYT = 16;
  s.IFXR = 607;
  s.IFYB = bottom;
  s.XMIN = -3;
  s.XMAX = 5;
  s.YMIN = -1;
  s.YMAX = 1;
}

// The lines as the mapping gives them one point at a time.
void draw_reference(const PLTSTA& s, bool clamp, video::Video& video, const std::vector<f32>& X,
                    const std::vector<f32>& Y, i32 N) {
  const auto where = common::here(detail::kModule);
  const f64 sx = detail::scale_factor(s.IXL, s.IXR, s.XMIN, s.XMAX, where);
  const f64 sy = detail::scale_factor(s.IYT, s.IYB, s.YMIN, s.YMAX, where);
  i32 from_x = 0;
  i32 from_y = 0;
  for (i32 i = 1; i <= N; ++i) {
    const auto at = static_cast<std::size_t>(i - 1);
    i32 px = detail::map_position(s.IXL, sx, s.XMIN, common::wide(X[at]));
    const i32 rise = detail::map_position(s.IYT, sy, s.YMIN, common::wide(Y[at]));
    i32 py = common::ck::add(common::ck::sub(s.IFYB, rise, where), s.IYT, where);
    if (clamp) {
      px = std::clamp(px, s.IFXL, s.IFXR);
      py = std::clamp(py, s.IFYT, s.IFYB);
    }
    if (i > 1) video.DRLINE(from_x, from_y, px, py);
    from_x = px;
    from_y = py;
  }
}

TEST(VorneCurveBlocks, EveryLineIsThePointByPointOne) {
  // Mostly ordinary values, some far beyond the axes, beyond 32 bits, or
  // not finite; counts on both sides of the block ends.
  std::mt19937 random(11);
  std::uniform_real_distribution<f32> near(-4, 6);
  std::vector<f32> X(1100);
  std::vector<f32> Y(1100);
  const f32 odd[] = {1e30f,
                     -1e30f,
                     std::numeric_limits<f32>::infinity(),
                     -std::numeric_limits<f32>::infinity(),
                     std::numeric_limits<f32>::quiet_NaN(),
                     3e7f,
                     -3e7f};
  for (std::size_t i = 0; i < X.size(); ++i) {
    X[i] = i % 37 == 5 ? odd[i % 7] : near(random);
    Y[i] = i % 41 == 9 ? odd[(i + 3) % 7] : near(random) / 4;
  }
  for (const demo::Profile* build : {&demo::kWabrin, &demo::kWabrin1}) {
    for (const i32 N : {2, 101, 255, 256, 257, 258, 513, 1100}) {
      if (build->plot.array_bound > 0 && N > build->plot.array_bound) continue;
      SCOPED_TRACE(testing::Message() << build->module << " N=" << N);
      Rig blocked(*build);
      set_axes(blocked.plot.state_for_test(), 167);
      const detail::Points xs(X, build->plot.array_bound);
      const detail::Points ys(Y, build->plot.array_bound);
      detail::curve(blocked.plot.state(), build->plot, blocked.video, xs, ys, N);
      Rig reference(*build);
      set_axes(reference.plot.state_for_test(), 167);
      draw_reference(reference.plot.state(), build->plot.clamp_to_frame, reference.video, X, Y, N);
      EXPECT_EQ(blocked.bios.batches(), N - 1);
      EXPECT_EQ(blocked.bios.requests(), reference.bios.requests());
    }
  }
}

TEST(VorneCurveBlocks, OverflowOfTheFlipIsF6099AtItsPointAfterTheLinesBefore) {
  // A frame bottom near the top of the 32-bit range: a point below the axis
  // rises by a negative amount, and bottom - rise passes 2^31.
  for (const i32 at : {2, 3, 256, 257, 258, 300}) {
    SCOPED_TRACE(at);
    Rig rig(demo::kWabrin);
    set_axes(rig.plot.state_for_test(), std::numeric_limits<i32>::max() - 5);
    std::vector<f32> X(400, 1.0f);
    std::vector<f32> Y(400, -1.0f);
    Y[static_cast<std::size_t>(at - 1)] = -2.0f;
    const detail::Points xs(X, 0);
    const detail::Points ys(Y, 0);
    try {
      detail::curve(rig.plot.state(), demo::kWabrin.plot, rig.video, xs, ys, 400);
      ADD_FAILURE() << "no overflow reported";
    } catch (const common::FatalError& e) {
      EXPECT_EQ(e.number, common::err::F6099);
      ASSERT_TRUE(e.where);
      EXPECT_EQ(e.where->module, "vorne");
    }
    EXPECT_EQ(rig.bios.batches(), at - 2);
  }
}

}  // namespace
}  // namespace vorne
