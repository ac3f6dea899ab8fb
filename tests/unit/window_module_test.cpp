// The window lives in a module loaded only when a window is opened: the
// programs must not map SDL at start, and a program whose module is missing
// must say so plainly instead of failing to start.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/present/sdl/window.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;

TEST(WindowModule, NothingOfSdlIsMappedUntilAWindowOpens) {
  // This test program links the platform just as the programs do.
  const std::string maps = read_file("/proc/self/maps");
  ASSERT_FALSE(maps.empty());
  EXPECT_EQ(maps.find("libSDL2"), std::string::npos);
  EXPECT_EQ(maps.find("wabrin-window"), std::string::npos);
  EXPECT_EQ(platform::present::Window::built_in(), WABRIN_HAVE_SDL != 0);
}

TEST(WindowModule, AProgramWithoutItsModuleSaysSoAndStops) {
  const test_support::ScratchDir dir("window-module");
  const fs::path program = dir / "wabrin";
  fs::copy_file(test_support::built_program("wabrin"), program);
  // A desktop is named so the window is really tried; the module is not
  // there, so nothing can be opened on it.
  const test_support::Result r =
      test_support::run(program, "", {.env = {{"WABRIN_DISPLAY", "window"}, {"DISPLAY", ":4242"}}});
  EXPECT_EQ(r.status(), 2);
  const std::string& message = r.err;
  if (WABRIN_HAVE_SDL) {
    EXPECT_NE(message.find("WABRIN_DISPLAY=window: the window module cannot be loaded: "),
              std::string::npos)
        << message;
    EXPECT_NE(message.find((dir / "wabrin-window.so").string()), std::string::npos) << message;
  } else {
    EXPECT_NE(message.find("this build has no window view"), std::string::npos) << message;
  }
}

}  // namespace
