// The examples committed in docs/ are the programs' own output, made again
// and compared: the session transcript on a terminal, the snapshots of the
// amplitude-1 graph, the sixel picture the terminal view sends (decoded by
// sixel2png) and the picture the window shows, through the golden-file
// protocol (scripts/update_golden.sh accepts what the programs now give).

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/present/sdl/window.h"
#include "platform/screen/screen.h"
#include "tests/e2e/view_png.h"
#include "tests/support/files.h"
#include "tests/support/golden.h"
#include "tests/support/png_decode.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using test_support::Channel;

const fs::path kDocs = fs::path(WABRIN_SOURCE_DIR) / "docs";

using test_support::read_file;
using test_support::ScratchDir;

std::string without_cr(std::string text) {
  std::erase(text, '\r');
  return text;
}

TEST(DocsExamples, TheCycleTranscriptIsASessionOnATerminal) {
  // A person's terminal: what the program writes and the answers echoed,
  // the report on the same screen; CRs taken out for reading.
  test_support::Options options;
  options.env = {{"WABRIN_DISPLAY", "none"}};
  options.terminal_mode = test_support::TerminalMode::cooked;
  options.error_on_terminal = true;
  test_support::Process p(test_support::built_program("wabrin"), Channel::terminal, options);
  ASSERT_TRUE(p.started());
  const auto wait_for = [&](const std::string& tail) {
    return p.wait_until([&] { return without_cr(p.out()).ends_with(tail); });
  };
  for (const auto& [prompt, answer] :
       {std::pair{"SINE WAVE = \n", "1\n"}, std::pair{"<Y/N>\n", "N\n"},
        std::pair{"IS = \n", "Time\n"}, std::pair{"IS =\n", "Amplitude\n"},
        std::pair{"OF GRAPH\n", "Sine wave\n"}, std::pair{"Sine wave\n \n", "\n"},
        std::pair{"\n \n\n \n", "\n"}}) {
    ASSERT_TRUE(wait_for(prompt)) << p.out();
    p.send(answer);
  }
  ASSERT_TRUE(wait_for("\n\nAMPLITUDE OF SINE WAVE = \n")) << p.out();
  p.send_end_of_input();
  EXPECT_EQ(p.wait_exit().status(), 1);
  test_support::expect_golden("docs/wabrin-cycle.txt", without_cr(p.out()));
}

// The amplitude-1 cycle with piped answers and snapshots: the README's
// command. The labels are the ones typed.
fs::path snapshots_of(const std::string& labels, const ScratchDir& dir) {
  test_support::Options options;
  options.env = {{"WABRIN_DISPLAY", "none"}, {"WABRIN_SNAPSHOTS", (dir / "shots").string()}};
  const test_support::Result r =
      test_support::run(test_support::built_program("wabrin"), "1\nN\n" + labels + "\n\n", options);
  EXPECT_EQ(r.status(), 1) << r.err;
  return dir / "shots";
}

TEST(DocsExamples, TheGraphPicturesAreTheProgramsSnapshots) {
  const ScratchDir dir("docs-snapshots");
  const fs::path shots = snapshots_of("Time\nAmplitude\nSine wave\n", dir);
  for (const auto& [snapshot, doc] :
       {std::pair{"screen-0001.png", "wabrin-amplitude-1.png"},
        std::pair{"screen-0002.png", "wabrin-amplitude-1-overlay.png"}}) {
    SCOPED_TRACE(doc);
    ASSERT_TRUE(fs::exists(shots / snapshot));
    test_support::expect_golden(fs::path("docs") / doc, read_file(shots / snapshot));
  }
}

// The screen at the second pause of the cycle the view pictures show.
std::unique_ptr<platform::Frame> overlay_frame(const fs::path& shots) {
  const std::string png = read_file(shots / "screen-0002.png");
  const auto pixels = test_support::decode_png(std::vector<platform::u8>(png.begin(), png.end()));
  if (!pixels) return nullptr;
  auto frame = std::make_unique<platform::Frame>();
  frame->mode = video::kModeGraphics;
  std::copy(pixels->begin(), pixels->end(), frame->pixels.begin());
  return frame;
}

const std::string kViewLabels = "TIME\nAMPLITUDE\nSINE WAVE\n";

TEST(DocsExamples, TheWindowPictureIsTheScreenAsTheWindowScalesIt) {
  // The window shows exactly this at 1280 x 800 (the window tests compare
  // a capture of it with the same scaling).
  const ScratchDir dir("docs-window");
  const fs::path shots = snapshots_of(kViewLabels, dir);
  const auto frame = overlay_frame(shots);
  ASSERT_TRUE(frame);
  const platform::present::Placement placement{0, 0, 1280, 800};
  std::vector<platform::u8> grey = platform::present::scale_picture(*frame, placement);
  for (platform::u8& v : grey) v = v != 0 ? 255 : 0;
  const fs::path doc = kDocs / "views" / "window.png";
  const view_test::Gray committed = view_test::read_png(doc.string());
  const bool same = committed.width == placement.width && committed.height == placement.height &&
                    std::equal(grey.begin(), grey.end(), committed.pixels.begin());
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(placement.width);
  image.height = static_cast<png_uint_32>(placement.height);
  image.format = PNG_FORMAT_GRAY;
  const fs::path made = dir / "window.png";
  ASSERT_TRUE(png_image_write_to_file(&image, made.c_str(), 0, grey.data(), 0, nullptr));
  test_support::expect_golden_file("docs/views/window.png", made, same);
}

TEST(DocsExamples, TheSixelPictureIsWhatTheTerminalViewSends) {
  if (test_support::find_program("sixel2png").empty())
    GTEST_SKIP() << "sixel2png is not installed (scripts/setup.sh installs libsixel-bin)";
  const ScratchDir dir("docs-sixel");
  test_support::Options options;
  options.env = {{"WABRIN_DISPLAY", "terminal"}, {"WABRIN_TERMINAL", "sixel"}, {"TERM", "xterm"}};
  test_support::Process p(test_support::built_program("wabrin"), Channel::terminal, options);
  ASSERT_TRUE(p.started());
  p.send("1\nN\n" + kViewLabels + "\n");
  // The second pause: the picture with the overlay is the second one sent.
  const auto second_picture_end = [&] {
    const std::size_t first = p.out().find("\x1bP");
    if (first == std::string::npos) return std::string::npos;
    const std::size_t second = p.out().find("\x1bP", first + 2);
    return second == std::string::npos ? std::string::npos : p.out().find("\x1b\\", second);
  };
  ASSERT_TRUE(p.wait_until([&] { return second_picture_end() != std::string::npos; })) << p.out();
  const std::size_t end = second_picture_end() + 2;
  const std::size_t begin = p.out().rfind("\x1bP", end);
  test_support::write_file(dir / "overlay.six", p.out().substr(begin, end - begin));
  p.send("\n");
  p.send_end_of_input();
  EXPECT_EQ(p.wait_exit().status(), 1);
  const fs::path made = dir / "sixel.png";
  const test_support::Result decoded = test_support::run(
      "sixel2png", "", {.args = {"-i", (dir / "overlay.six").string(), "-o", made.string()}});
  ASSERT_EQ(decoded.status(), 0) << decoded.err;
  const fs::path doc = kDocs / "views" / "sixel.png";
  const view_test::Gray got = view_test::read_png(made.string());
  const view_test::Gray committed = view_test::read_png(doc.string());
  ASSERT_EQ(got.width, 640);  // sixel2png exits 0 on garbage with a 1 x 1 image
  ASSERT_EQ(got.height, 400);
  test_support::expect_golden_file("docs/views/sixel.png", made,
                                   committed.width == got.width && committed.height == got.height &&
                                       committed.pixels == got.pixels);
}

}  // namespace
