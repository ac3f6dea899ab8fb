// The sixel image checked by a real decoder: sixel2png must give back the
// screen, rows doubled, pixel for pixel. Its exit status proves nothing (it
// exits 0 on garbage with a 1 x 1 image), so size and pixels are compared.
#include "platform/present/sixel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/e2e/view_png.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace platform::present {
namespace {

using view_test::Gray;
using view_test::read_png;

class SixelDecoder : public testing::Test {
 protected:
  void SetUp() override {
    if (test_support::find_program("sixel2png").empty())
      GTEST_SKIP() << "sixel2png is not installed (scripts/setup.sh installs libsixel-bin)";
    dir_.emplace("sixel-decoder");
  }

  Gray decode(const std::string& stream) {
    const std::filesystem::path in = *dir_ / "frame.six";
    const std::filesystem::path out = *dir_ / "frame.png";
    test_support::write_file(in, stream);
    std::filesystem::remove(out);
    // Its status proves nothing; the picture read back does.
    (void)test_support::run("sixel2png", "", {.args = {"-i", in.string(), "-o", out.string()}});
    return read_png(out.string());
  }

  std::optional<test_support::ScratchDir> dir_;
};

std::unique_ptr<Frame> make_frame(const char* name) {
  auto f = std::make_unique<Frame>();
  f->mode = video::kModeGraphics;
  const std::string_view n = name;
  auto set = [&](int x, int y) { f->pixels[static_cast<std::size_t>(y * kWidthPx + x)] = 1; };
  if (n == "full") f->pixels.fill(1);
  if (n == "corners") {
    set(0, 0), set(639, 0), set(0, 199), set(639, 199);
  }
  if (n == "lines") {
    for (int x = 64; x <= 607; ++x) set(x, 16), set(x, 167);
    for (int y = 16; y <= 167; ++y) set(64, y), set(607, y);
    for (int x = 0; x < kWidthPx; ++x) set(x, (x * 311 / 1000) % kHeightPx);
  }
  if (n == "checker")
    for (int y = 0; y < kHeightPx; ++y)
      for (int x = 0; x < kWidthPx; ++x)
        if ((x + y) % 2) set(x, y);
  if (n == "random") {
    std::mt19937 gen(6);
    for (auto& p : f->pixels) p = static_cast<u8>(gen() & 1U);
  }
  return f;
}

TEST_F(SixelDecoder, GivesBackEveryPixelWithRowsDoubled) {
  for (const char* name : {"blank", "full", "corners", "lines", "checker", "random"}) {
    SCOPED_TRACE(name);
    const auto frame = make_frame(name);
    const Gray image = decode(encode_sixel(*frame));
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 400);
    int wrong = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const int want = frame->pixels[static_cast<std::size_t>((y / 2) * kWidthPx + x)] ? 255 : 0;
        const int got = image.pixels[static_cast<std::size_t>(y * image.width + x)];
        if (got != want && wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << y << " is " << got;
      }
    EXPECT_EQ(wrong, 0);
  }
}

// Only the introducer and the terminator are control bytes: nothing else
// in the stream can be taken by the terminal as a command.
TEST(SixelStream, IsOneImageWithBothColoursSet) {
  const auto frame = make_frame("random");
  const std::string s = encode_sixel(*frame);
  EXPECT_TRUE(s.starts_with("\x1bP0;0;0q\"1;1;640;400#0;2;0;0;0#1;2;100;100;100"));
  EXPECT_TRUE(s.ends_with("\x1b\\"));
  const std::string body = s.substr(3, s.size() - 5);
  for (char c : body) ASSERT_TRUE(c >= 32 && c < 127) << int{c};
  EXPECT_EQ(std::count(s.begin(), s.end(), '-'), 66);  // 67 bands of six rows: 400 = 66 * 6 + 4
}

}  // namespace
}  // namespace platform::present
