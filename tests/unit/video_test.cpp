#include "video/video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/support/recording_bios.h"

namespace {

using test_support::RecordingBios;
using test_support::StdoutIs;
using video::Dot;
using video::i32;
using video::KeepZeros;
using video::Video;

std::string dots_text(const std::vector<Dot>& dots) {
  std::string out;
  for (const Dot& d : dots) {
    if (!out.empty()) out += ' ';
    out += std::to_string(d.x) + "," + std::to_string(d.y);
  }
  return out;
}

// One recorder reused for many lines: the dots of each DRLINE call alone.
class Liner {
 public:
  std::vector<Dot> operator()(i32 x1, i32 y1, i32 x2, i32 y2) {
    bios_.clear_requests();
    const int batches = bios_.batches();
    video_.DRLINE(x1, y1, x2, y2);
    EXPECT_EQ(bios_.batches(), batches + 1) << "one write_dots request per line";
    return bios_.dots();
  }

 private:
  RecordingBios bios_;
  Video video_{bios_};
};

std::vector<Dot> line(i32 x1, i32 y1, i32 x2, i32 y2) { return Liner()(x1, y1, x2, y2); }

TEST(Drline, DrawsTheExactDotSequence) {
  struct Row {
    i32 x1, y1, x2, y2;
    std::string dots;
  };
  const Row rows[] = {
      {.x1 = 5, .y1 = 5, .x2 = 5, .y2 = 5, .dots = "5,5"},
      {.x1 = 0, .y1 = 0, .x2 = 1, .y2 = 1, .dots = "0,0 1,1"},
      {.x1 = 0, .y1 = 0, .x2 = 2, .y2 = 1, .dots = "0,0 1,0 2,1"},
      // The truncated slope lags: no dot reaches the end row.
      {.x1 = 0, .y1 = 0, .x2 = 3, .y2 = 1, .dots = "0,0 1,0 2,0 3,0"},
      {.x1 = 3, .y1 = 0, .x2 = 0, .y2 = 1, .dots = "0,1 1,0 2,0 3,0"},
      {.x1 = 0, .y1 = 0, .x2 = 1, .y2 = 3, .dots = "0,0 0,1 0,2 0,3"},
      {.x1 = 0, .y1 = 0, .x2 = 6, .y2 = 2, .dots = "0,0 1,0 2,0 3,0 4,1 5,1 6,1"},
      {.x1 = 3, .y1 = 7, .x2 = 0, .y2 = 7, .dots = "0,7 1,7 2,7 3,7"},
      {.x1 = 2, .y1 = 4, .x2 = 2, .y2 = 1, .dots = "2,1 2,2 2,3 2,4"},
      // Steep with the start to the right: slope -333 over the rows.
      {.x1 = 1, .y1 = 0, .x2 = 0, .y2 = 3, .dots = "1,0 0,1 0,2 0,3"},
      // 2^16 + 5 is used as 5.
      {.x1 = 65541, .y1 = 0, .x2 = 5, .y2 = 2, .dots = "5,0 5,1 5,2"},
      // The clamp reaches exactly the last column and row.
      {.x1 = 639, .y1 = 199, .x2 = 640, .y2 = 200, .dots = "639,199"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.x1 << " " << r.y1 << " " << r.x2 << " " << r.y2);
    EXPECT_EQ(dots_text(line(r.x1, r.y1, r.x2, r.y2)), r.dots);
  }
}

TEST(Drline, NegativeAndLargeCoordinatesClampToTheRightAndBottomEdges) {
  // -5 is 65531 unsigned: the line runs from column 100 to 639 on row 10.
  const std::vector<Dot> across = line(-5, 10, 100, 10);
  ASSERT_EQ(across.size(), 540u);
  EXPECT_EQ(across.front().x, 100);
  EXPECT_EQ(across.back().x, 639);
  for (const Dot& d : across) EXPECT_EQ(d.y, 10);

  const std::vector<Dot> down = line(5, -1, 5, 50);
  ASSERT_EQ(down.size(), 150u);
  EXPECT_EQ(down.front().y, 50);
  EXPECT_EQ(down.back().y, 199);

  // Clamping moves the end point, so the direction changes: (0,0) to
  // (639,199), slope 199000 / 639 = 311.
  const std::vector<Dot> steep = line(700, 300, 0, 0);
  ASSERT_EQ(steep.size(), 640u);
  EXPECT_EQ(steep.front().x, 0);
  EXPECT_EQ(steep.front().y, 0);
  EXPECT_EQ(steep.back().x, 639);
  EXPECT_EQ(steep.back().y, 198);  // 639 * 311 / 1000 = 198.7, floored
  EXPECT_EQ(steep[100].y, 31);     // 100 * 311 / 1000
}

TEST(Drline, ALineAndItsReverseDrawTheSameDotsInTheSameOrder) {
  std::mt19937 rng(20261222);
  // Mostly on-screen values, with negatives, values past the edges and
  // values past 16 bits mixed in.
  std::uniform_int_distribution<int> pick(0, 9);
  std::uniform_int_distribution<i32> near(-50, 700);
  std::uniform_int_distribution<i32> any(std::numeric_limits<i32>::min(),
                                         std::numeric_limits<i32>::max());
  auto coordinate = [&] { return pick(rng) < 8 ? near(rng) : any(rng); };
  Liner line;
  for (int i = 0; i < 20000; ++i) {
    const i32 x1 = coordinate(), y1 = coordinate(), x2 = coordinate(), y2 = coordinate();
    const std::vector<Dot> forward = line(x1, y1, x2, y2);
    const std::vector<Dot> backward = line(x2, y2, x1, y1);
    const bool same = std::equal(forward.begin(), forward.end(), backward.begin(), backward.end(),
                                 [](Dot a, Dot b) { return a.x == b.x && a.y == b.y; });
    ASSERT_TRUE(same) << x1 << " " << y1 << " " << x2 << " " << y2 << "\n"
                      << dots_text(forward) << "\n"
                      << dots_text(backward);
    // Every dot is on the screen and touches the one before: a connected line.
    bool connected = true;
    for (std::size_t k = 0; k < forward.size(); ++k) {
      connected = connected && forward[k].x < 640 && forward[k].y < 200;
      if (k == 0) continue;
      connected = connected && std::abs(forward[k].x - forward[k - 1].x) <= 1 &&
                  std::abs(forward[k].y - forward[k - 1].y) <= 1;
    }
    ASSERT_TRUE(connected) << dots_text(forward);
  }
}

TEST(Modes, SetTheModeWithOneRequestEach) {
  RecordingBios bios;
  Video video(bios);
  video.SETGRF();
  video.SETTXT();
  EXPECT_EQ(bios.log(), "mode 6\nmode 2\n");
}

TEST(Setcur, PassesTheLowEightBitsColumnFirst) {
  RecordingBios bios;
  Video video(bios);
  video.SETCUR(30, 24);
  video.SETCUR(256 + 7, -1);  // low 8 bits: column 7, row 255
  EXPECT_EQ(bios.log(), "setcur 30 24\nsetcur 7 255\n");
}

TEST(Wrstr, EachCharacterIsWriteReadSet) {
  RecordingBios bios;
  Video video(bios);
  video.SETCUR(30, 24);
  bios.clear_requests();
  const char* text = "AB";
  video.WRSTR(text, 2);
  EXPECT_EQ(bios.log(),
            "char 41\ngetcur\nsetcur 31 24\n"
            "char 42\ngetcur\nsetcur 32 24\n");
  EXPECT_EQ(bios.row_text(24, 30, 2), "AB");
}

// The cells, standard output and cursor these leave are checked on both
// displays in video_text_test.cpp; here, what a count of zero asks for.
TEST(Wrstr, ACountOfZeroAsksForNothing) {
  RecordingBios bios;
  Video video(bios);
  const char* text = "OLD LABEL TEXT!!";
  video.WRSTR(text, 0);
  video.WRVSTR(text, 65536);  // low 16 bits: 0
  EXPECT_EQ(bios.log(), "");
}

}  // namespace
