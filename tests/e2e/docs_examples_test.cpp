// The examples committed in docs/ are the programs' own output, made again
// and compared: the session transcript on a terminal, the snapshots of the
// amplitude-1 graph, the sixel picture the terminal view sends (decoded by
// sixel2png) and the picture the window shows. UPDATE_GOLDEN=1 writes what
// the programs now give (scripts/update_golden.sh); read the diff.

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/present/sdl/window.h"
#include "platform/screen/screen.h"
#include "tests/e2e/view_png.h"
#include "tests/support/png_decode.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using test_support::Channel;

const fs::path kDocs = fs::path(WABRIN_SOURCE_DIR) / "docs";

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool updating() {
  const char* v = std::getenv("UPDATE_GOLDEN");
  return v != nullptr && std::string(v) == "1";
}

fs::path fresh_dir(const std::string& name) {
  const fs::path dir = fs::path(WABRIN_BINARY_DIR) / "e2e-docs" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Compares the file `made` with the committed `doc`, or (updating) puts it
// there. A mismatch keeps the made file beside the build's other actuals.
void expect_doc(const fs::path& made, const fs::path& doc, bool same) {
  if (same) return;
  if (updating()) {
    fs::copy_file(made, doc, fs::copy_options::overwrite_existing);
    return;
  }
  const fs::path kept =
      fs::path(WABRIN_BINARY_DIR) / "golden" / "docs" / (doc.filename().string() + ".actual");
  fs::create_directories(kept.parent_path());
  fs::copy_file(made, kept, fs::copy_options::overwrite_existing);
  ADD_FAILURE() << doc << " is not what the program gives now; that is in " << kept
                << " (UPDATE_GOLDEN=1 accepts it)";
}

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
  const fs::path dir = fresh_dir("cycle");
  std::ofstream(dir / "wabrin-cycle.txt", std::ios::binary) << without_cr(p.out());
  const fs::path doc = kDocs / "wabrin-cycle.txt";
  expect_doc(dir / "wabrin-cycle.txt", doc, slurp(doc) == without_cr(p.out()));
  fs::remove_all(dir);
}

// The amplitude-1 cycle with piped answers and snapshots: the README's
// command. The labels are the ones typed.
fs::path snapshots_of(const std::string& labels, const std::string& name) {
  const fs::path dir = fresh_dir(name);
  test_support::Options options;
  options.env = {{"WABRIN_DISPLAY", "none"}, {"WABRIN_SNAPSHOTS", (dir / "shots").string()}};
  const test_support::Result r =
      test_support::run(test_support::built_program("wabrin"), "1\nN\n" + labels + "\n\n", options);
  EXPECT_EQ(r.status(), 1) << r.err;
  return dir / "shots";
}

TEST(DocsExamples, TheGraphPicturesAreTheProgramsSnapshots) {
  const fs::path shots = snapshots_of("Time\nAmplitude\nSine wave\n", "snapshots");
  for (const auto& [snapshot, doc] :
       {std::pair{"screen-0001.png", "wabrin-amplitude-1.png"},
        std::pair{"screen-0002.png", "wabrin-amplitude-1-overlay.png"}}) {
    SCOPED_TRACE(doc);
    ASSERT_TRUE(fs::exists(shots / snapshot));
    expect_doc(shots / snapshot, kDocs / doc, slurp(shots / snapshot) == slurp(kDocs / doc));
  }
  fs::remove_all(shots.parent_path());
}

// The screen at the second pause of the cycle the view pictures show.
std::unique_ptr<platform::Frame> overlay_frame(const fs::path& shots) {
  const std::string png = slurp(shots / "screen-0002.png");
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
  const fs::path shots = snapshots_of(kViewLabels, "window");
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
  const fs::path made = shots.parent_path() / "window.png";
  ASSERT_TRUE(png_image_write_to_file(&image, made.c_str(), 0, grey.data(), 0, nullptr));
  expect_doc(made, doc, same);
  fs::remove_all(shots.parent_path());
}

TEST(DocsExamples, TheSixelPictureIsWhatTheTerminalViewSends) {
  if (std::system("command -v sixel2png >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "sixel2png is not installed (scripts/setup.sh installs libsixel-bin)";
  const fs::path dir = fresh_dir("sixel");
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
  std::ofstream(dir / "overlay.six", std::ios::binary) << p.out().substr(begin, end - begin);
  p.send("\n");
  p.send_end_of_input();
  EXPECT_EQ(p.wait_exit().status(), 1);
  const fs::path made = dir / "sixel.png";
  const std::string decode =
      "sixel2png -i '" + (dir / "overlay.six").string() + "' -o '" + made.string() + "'";
  ASSERT_EQ(std::system(decode.c_str()), 0);
  const fs::path doc = kDocs / "views" / "sixel.png";
  const view_test::Gray got = view_test::read_png(made.string());
  const view_test::Gray committed = view_test::read_png(doc.string());
  ASSERT_EQ(got.width, 640);  // sixel2png exits 0 on garbage with a 1 x 1 image
  ASSERT_EQ(got.height, 400);
  expect_doc(made, doc,
             committed.width == got.width && committed.height == got.height &&
                 committed.pixels == got.pixels);
  fs::remove_all(dir);
}

}  // namespace
