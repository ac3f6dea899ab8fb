// Lines set straight into the picture must give exactly what their batches
// give: the same pixels and the same change count, line after line. The
// batch path is forced by drawing through a trace, which must see every dot.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/present/trace.h"
#include "platform/screen/screen.h"
#include "video/video.h"

namespace {

using platform::Screen;
using video::i32;

bool offers_plane(const video::Bios& bios) { return bios.dot_plane().pixels != nullptr; }

TEST(DotPlane, OfferedOnlyInGraphicsModeAndNeverThroughATrace) {
  Screen screen;
  platform::Trace trace(screen);
  std::string error;
  ASSERT_TRUE(trace.open("/dev/null", error)) << error;

  EXPECT_FALSE(offers_plane(screen)) << "no mode set yet: no pixel plane";
  trace.set_mode(video::kModeGraphics);
  EXPECT_TRUE(offers_plane(screen));
  EXPECT_FALSE(offers_plane(trace)) << "the trace must see every dot";
  trace.set_mode(video::kModeText);
  EXPECT_FALSE(offers_plane(screen)) << "text mode drops dots";
  screen.set_mode(video::kModeGraphics);
  EXPECT_TRUE(offers_plane(screen));
  EXPECT_FALSE(offers_plane(trace));
}

// Two screens in graphics mode: one drawn on its plane, the other through
// a trace (to /dev/null), which forces every dot to be a request.
class DotPlaneBothWays : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(trace.open("/dev/null", error)) << error;
    direct.set_mode(video::kModeGraphics);
    trace.set_mode(video::kModeGraphics);
    ASSERT_TRUE(offers_plane(direct));
    ASSERT_FALSE(offers_plane(trace));
  }
  Screen direct;
  Screen batched;
  platform::Trace trace{batched};
  video::Video on_plane{direct};
  video::Video by_batch{trace};
};

TEST_F(DotPlaneBothWays, LinesDrawnDirectlyMatchTheirBatches) {
  // End points well past every edge and below zero too: the clamp must keep
  // the plane's writes inside the picture.
  std::mt19937 random(7);
  std::uniform_int_distribution<i32> coordinate(-700, 1400);
  std::uniform_int_distribution<i32> near(-6, 6);
  for (int i = 0; i < 20000; ++i) {
    SCOPED_TRACE(i);
    const i32 x1 = coordinate(random);
    const i32 y1 = coordinate(random) / 3;
    // Every other line short, like the segments of a dense curve.
    const i32 x2 = i % 2 == 0 ? x1 + near(random) : coordinate(random);
    const i32 y2 = i % 2 == 0 ? y1 + near(random) : coordinate(random) / 3;
    on_plane.DRLINE(x1, y1, x2, y2);
    by_batch.DRLINE(x1, y1, x2, y2);
    ASSERT_EQ(direct.frame().serial, batched.frame().serial);
    if (i % 997 == 0) {
      ASSERT_EQ(direct.frame().pixels, batched.frame().pixels);
    }
  }
  EXPECT_EQ(direct.frame().pixels, batched.frame().pixels);
}

// A polyline drawn at once gathers the lines down one column; it must set
// what its lines set one by one, no more: a sloping line need not set its
// own ends, so a lone end point is not a dot of its own.
TEST_F(DotPlaneBothWays, PolylinesMatchTheirLinesOneByOne) {
  std::mt19937 random(11);
  std::uniform_int_distribution<i32> coordinate(-700, 1400);
  std::uniform_int_distribution<i32> step(-2, 2);
  std::uniform_int_distribution<i32> rise(-9, 9);
  std::uniform_int_distribution<int> kind(0, 3);
  std::uniform_int_distribution<std::size_t> length(0, 40);
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE(round);
    const std::size_t lines = length(random);
    std::vector<i32> xs{coordinate(random)};
    std::vector<i32> ys{coordinate(random) / 3};
    // Runs down a column, single dots, short slopes and long jumps.
    for (std::size_t j = 0; j < lines; ++j) {
      const int k = kind(random);
      xs.push_back(k == 3 ? coordinate(random) : xs.back() + (k == 0 ? 0 : step(random)));
      ys.push_back(k == 3 ? coordinate(random) / 3 : ys.back() + (k == 1 ? 0 : rise(random)));
    }
    if (round % 2 == 0) direct.set_mode(video::kModeGraphics);
    if (round % 2 == 0) trace.set_mode(video::kModeGraphics);
    on_plane.draw_lines(xs.data(), ys.data(), lines);
    for (std::size_t j = 0; j < lines; ++j) by_batch.DRLINE(xs[j], ys[j], xs[j + 1], ys[j + 1]);
    ASSERT_EQ(direct.frame().serial, batched.frame().serial);
    ASSERT_EQ(direct.frame().pixels, batched.frame().pixels);
  }
}

}  // namespace
