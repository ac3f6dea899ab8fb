// The kitty-protocol picture, read back the way a terminal reads it: the
// chunks taken apart, the base64 decoded, the PNG decoded, and every pixel
// compared with the screen with its rows doubled; then the same for the
// real program's bytes against its own snapshot.
#include "platform/present/kitty.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <random>

#include "tests/e2e/view_png.h"
#include "tests/e2e/view_x11.h"
#include "tests/support/files.h"
#include "tests/support/png_decode.h"
#include "tests/support/process.h"

namespace platform::present {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> unbase64(std::string_view text) {
  std::string out;
  unsigned bits = 0;
  int count = 0;
  std::size_t padding = 0;
  for (const char c : text) {
    int v = -1;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    if (c >= '0' && c <= '9') v = c - '0' + 52;
    if (c == '+') v = 62;
    if (c == '/') v = 63;
    if (c == '=') {
      ++padding;
      v = 0;
    } else if (padding > 0) {
      return std::nullopt;  // data after padding
    }
    if (v < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<unsigned>(v);
    if (++count == 4) {
      out += static_cast<char>((bits >> 16) & 0xFF);
      out += static_cast<char>((bits >> 8) & 0xFF);
      out += static_cast<char>(bits & 0xFF);
      bits = 0;
      count = 0;
    }
  }
  if (count != 0 || padding > 2) return std::nullopt;
  out.resize(out.size() - padding);
  return out;
}

using view_test::Gray;

Gray read_png(const std::string& bytes) { return view_test::read_png_bytes(bytes); }

// One picture as the terminal receives it, starting at `bytes`' first
// transmission: its keys, and the image the chunks carry.
struct Received {
  std::vector<std::string> keys;  // each chunk's keys, in order
  std::string png;
  std::size_t end = 0;  // just past the last chunk
  std::string fault;    // empty when well formed
};

Received receive(const std::string& bytes, std::size_t from = 0) {
  Received r;
  std::string payload;
  std::size_t at = bytes.find("\x1b_Ga=T", from);
  if (at == std::string::npos) {
    r.fault = "no transmission";
    return r;
  }
  while (true) {
    if (bytes.compare(at, 3, "\x1b_G") != 0) {
      r.fault = "a chunk is not an APC G sequence";
      return r;
    }
    const std::size_t semicolon = bytes.find(';', at);
    const std::size_t end = bytes.find("\x1b\\", at);
    if (semicolon == std::string::npos || end == std::string::npos || semicolon > end) {
      r.fault = "a chunk without keys or end";
      return r;
    }
    const std::string keys = bytes.substr(at + 3, semicolon - at - 3);
    const std::string chunk = bytes.substr(semicolon + 1, end - semicolon - 1);
    r.keys.push_back(keys);
    if (chunk.size() > kKittyChunkBytes) r.fault = "a chunk beyond 4096 bytes";
    payload += chunk;
    at = end + 2;
    if (keys.find("m=0") != std::string::npos) break;
    if (keys.find("m=1") == std::string::npos) {
      r.fault = "a chunk that says neither more nor last";
      return r;
    }
    if (chunk.size() % 4 != 0) r.fault = "a chunk that is not whole base64";
  }
  r.end = at;
  const auto png = unbase64(payload);
  if (!png) r.fault = "not base64";
  r.png = png.value_or("");
  return r;
}

// Counts the pixels of `image` that are not `frame` with its rows doubled.
int wrong_pixels(const Gray& image, const std::vector<u8>& screen) {
  int wrong = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const int want = screen[static_cast<std::size_t>((y / 2) * kWidthPx + x)] != 0 ? 255 : 0;
      if (image.pixels[static_cast<std::size_t>(y * image.width + x)] != want) ++wrong;
    }
  return wrong;
}

TEST(Kitty, Base64) {
  // The examples of the standard: every padding case.
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string_view("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& [plain, encoded] : rows) {
    SCOPED_TRACE(encoded);
    EXPECT_EQ(base64(plain), encoded);
  }
}

TEST(Kitty, ThePictureDecodesBackToTheScreenWithRowsDoubled) {
  struct Row {
    const char* what;
    std::unique_ptr<Frame> frame;
  };
  std::vector<Row> rows;
  rows.push_back({"empty: one chunk", std::make_unique<Frame>()});
  auto noise = std::make_unique<Frame>();
  std::mt19937 random(7);
  for (auto& p : noise->pixels) p = static_cast<u8>(random() & 1);
  rows.push_back({"noise: many chunks", std::move(noise)});
  auto lines = std::make_unique<Frame>();
  for (int x = 0; x < kWidthPx; ++x) lines->pixels[static_cast<std::size_t>(x)] = 1;
  for (int y = 0; y < kHeightPx; ++y) lines->pixels[static_cast<std::size_t>(y * kWidthPx)] = 1;
  lines->pixels[kWidthPx * kHeightPx - 1] = 1;
  rows.push_back({"edges and the last pixel", std::move(lines)});
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    r.frame->mode = video::kModeGraphics;
    const std::string bytes = encode_kitty(*r.frame);
    // The picture before is deleted first, so pictures never stack.
    EXPECT_TRUE(bytes.starts_with(kKittyDelete));
    EXPECT_NE(kKittyDelete.find("i=" + std::to_string(kKittyImageId)), std::string_view::npos);
    const Received got = receive(bytes);
    ASSERT_EQ(got.fault, "");
    EXPECT_EQ(got.end, bytes.size()) << "nothing after the last chunk";
    ASSERT_FALSE(got.keys.empty());
    EXPECT_EQ(got.keys[0], "a=T,f=100,t=d,i=" + std::to_string(kKittyImageId) +
                               ",C=1,q=2,m=" + (got.keys.size() == 1 ? "0" : "1"));
    for (std::size_t i = 1; i < got.keys.size(); ++i)
      EXPECT_EQ(got.keys[i], i + 1 == got.keys.size() ? "q=2,m=0" : "q=2,m=1");
    const Gray image = read_png(got.png);
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 400);
    EXPECT_EQ(wrong_pixels(image, std::vector<u8>(r.frame->pixels.begin(), r.frame->pixels.end())),
              0);
  }
  EXPECT_GT(receive(encode_kitty(*rows[1].frame)).keys.size(), 4u) << "noise needs many chunks";
}

// The real program in a terminal that asks for kitty pictures: the bytes
// it sends at the first pause are the snapshot taken there, rows doubled;
// the second picture replaces the first; leaving graphics mode deletes it.
TEST(Kitty, TheProgramsPictureIsItsSnapshot) {
  const test_support::ScratchDir dir("view-kitty");
  test_support::Process child(test_support::built_program("wabrin"),
                              test_support::Channel::terminal,
                              {.env = {{"WABRIN_DISPLAY", "terminal"},
                                       {"WABRIN_TERMINAL", "kitty"},
                                       {"TERM", "xterm-kitty"},
                                       {"WABRIN_SNAPSHOTS", (dir / "shots").string()}}});
  ASSERT_TRUE(child.started());
  child.send("1\nN\nTIME\nAMPLITUDE\nSINE WAVE\n");
  constexpr std::string_view kEnter = "\x1b[?1049h";
  constexpr std::string_view kLeave = "\x1b[?1049l";
  ASSERT_TRUE(child.wait_for(kEnter));
  const std::size_t shown = child.out().find(kEnter);
  ASSERT_TRUE(child.wait_for("m=0;", shown));
  ASSERT_TRUE(child.wait_for("\x1b[?25h", child.out().find("m=0;", shown)));
  const Received first = receive(child.out(), shown);
  ASSERT_EQ(first.fault, "");
  // The snapshot is written just after the view has drawn.
  const fs::path shot = dir / "shots" / "screen-0001.png";
  ASSERT_TRUE(child.wait_until([&] { return fs::exists(shot); }));
  const std::string png = test_support::read_file(shot);
  const auto snapshot = test_support::decode_png(std::vector<u8>(png.begin(), png.end()));
  ASSERT_TRUE(snapshot) << "the snapshot taken at the same pause";
  const Gray image = read_png(first.png);
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 400);
  EXPECT_EQ(wrong_pixels(image, *snapshot), 0);

  child.send("\n");  // the second pause: the overlay, drawn over the first picture
  ASSERT_TRUE(child.wait_for("\x1b_Ga=T", first.end));
  const std::size_t second = child.out().find("\x1b_Ga=T", first.end);
  const std::string between = child.out().substr(first.end, second - first.end);
  EXPECT_NE(between.find(kKittyDelete), std::string::npos) << "replaced, not stacked";
  child.send("\n");  // graphics mode ends
  ASSERT_TRUE(child.wait_for(kLeave, second));
  const std::size_t left = child.out().find(kLeave, second);
  EXPECT_NE(child.out().rfind(kKittyDelete, left), std::string::npos);
  EXPECT_GT(child.out().rfind(kKittyDelete, left), second) << "deleted as graphics mode ends";
  EXPECT_EQ(child.out().find("\x1b_Ga=q"), std::string::npos) << "no question when named";
}

// A terminal that says so in the start-up question gets kitty pictures; the
// question about them comes before the device attributes.
TEST(Kitty, ATerminalThatAnswersTheQuestionGetsThem) {
  test_support::Process child(
      test_support::built_program("wabrin"), test_support::Channel::terminal,
      {.env = {{"WABRIN_DISPLAY", "terminal"}, {"TERM", "xterm-256color"}}});
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.wait_for("\x1b[c"));
  const std::size_t graphics = child.out().find("\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\");
  ASSERT_NE(graphics, std::string::npos);
  EXPECT_LT(graphics, child.out().find("\x1b[c"));
  child.send("\x1b_Gi=31;OK\x1b\\\x1b[?62;22c");
  child.send("1\nN\nTIME\nAMPLITUDE\nSINE WAVE\n");
  ASSERT_TRUE(child.wait_for("\x1b[?1049h"));
  EXPECT_TRUE(child.wait_for("\x1b_Ga=T", child.out().find("\x1b[?1049h")))
      << "a kitty picture, as the reply said";
}

// The real client: Debian's kitty on a private virtual display with
// software rendering shows the program's picture at the top-left of its
// window, pixel for pixel the snapshot with its rows doubled. Skipped where
// kitty, Xvfb or xwd is missing or kitty cannot start.
TEST(Kitty, KittyItselfShowsThePicture) {
  for (const char* tool : {"kitty", "Xvfb", "xwd"})
    if (test_support::find_program(tool).empty())
      GTEST_SKIP() << tool << " missing (scripts/setup.sh installs it)";
  const test_support::ScratchDir dir("view-kitty-client");
  fs::create_directories(dir / "home");
  view_test::VirtualDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  // The answers come from a pipe that stays open, so the program waits at
  // the first pause with the graph up; kitty names itself in TERM.
  const std::string script =
      "{ printf '1\\nN\\nTIME\\nAMPLITUDE\\nSINE WAVE\\n'; sleep 60; } | "
      "WABRIN_DISPLAY=terminal WABRIN_SNAPSHOTS='" +
      (dir / "shots").string() + "' '" + test_support::built_program("wabrin") + "'";
  // kitty's caches and settings stay in the scratch folder; the harness
  // ends kitty and what it runs with the test.
  const std::string home = (dir / "home").string();
  test_support::Process kitty("kitty", test_support::Channel::pipes,
                              {.args = {"--config", "NONE", "-o", "initial_window_width=1000", "-o",
                                        "initial_window_height=700", "sh", "-c", script},
                               .env = {{"DISPLAY", display.name()},
                                       {"LIBGL_ALWAYS_SOFTWARE", "1"},
                                       {"HOME", home},
                                       {"XDG_CONFIG_HOME", home},
                                       {"XDG_CACHE_HOME", home}}});
  ASSERT_TRUE(kitty.started());
  const fs::path shot = dir / "shots" / "screen-0001.png";
  if (!kitty.wait_until([&] { return fs::exists(shot); }, std::chrono::milliseconds(10000)))
    GTEST_SKIP() << "kitty did not start here: " << kitty.err();
  const std::string png = test_support::read_file(shot);
  const auto snapshot = test_support::decode_png(std::vector<u8>(png.begin(), png.end()));
  ASSERT_TRUE(snapshot);
  std::vector<u8> want(static_cast<std::size_t>(kWidthPx) * 2 * kHeightPx);
  for (std::size_t i = 0; i < want.size(); ++i)
    want[i] = (*snapshot)[(i / kWidthPx / 2) * kWidthPx + i % kWidthPx];
  // Until the picture stands: kitty draws a frame or two after the bytes.
  int wrong = -1;
  (void)kitty.wait_until(
      [&] {
        const view_test::Capture c = view_test::capture_root(display.name());
        if (c.width < kWidthPx || c.height < 2 * kHeightPx) return false;
        wrong = 0;
        for (int y = 0; y < 2 * kHeightPx; ++y)
          for (int x = 0; x < kWidthPx; ++x)
            if (c.lit[static_cast<std::size_t>(y * c.width + x)] !=
                want[static_cast<std::size_t>(y * kWidthPx + x)])
              ++wrong;
        return wrong == 0;
      },
      std::chrono::milliseconds(6000));
  EXPECT_EQ(wrong, 0) << "pixels of the window's top-left 640 x 400 unlike the snapshot";
}

}  // namespace
}  // namespace platform::present
