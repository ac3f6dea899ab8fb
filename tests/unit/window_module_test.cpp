// The window lives in a module loaded only when a window is opened: the
// programs must not map SDL at start, and a program whose module is missing
// must say so plainly instead of failing to start.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/present/sdl/window.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(WindowModule, NothingOfSdlIsMappedUntilAWindowOpens) {
  // This test program links the platform just as the programs do.
  const std::string maps = read_file("/proc/self/maps");
  ASSERT_FALSE(maps.empty());
  EXPECT_EQ(maps.find("libSDL2"), std::string::npos);
  EXPECT_EQ(maps.find("wabrin-window"), std::string::npos);
  EXPECT_EQ(platform::present::Window::built_in(), WABRIN_HAVE_SDL != 0);
}

TEST(WindowModule, AProgramWithoutItsModuleSaysSoAndStops) {
  const fs::path dir =
      fs::path(::testing::TempDir()) / ("window-module-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path program = dir / "wabrin";
  fs::copy_file(fs::path(WABRIN_BIN_DIR) / "wabrin", program);
  const fs::path err = dir / "err";
  // A desktop is named so the window is really tried; the module is not
  // there, so nothing can be opened on it.
  const std::string command = "WABRIN_DISPLAY=window DISPLAY=:4242 '" + program.string() +
                              "' </dev/null >/dev/null 2>'" + err.string() + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  const std::string message = read_file(err);
  if (WABRIN_HAVE_SDL) {
    EXPECT_NE(message.find("WABRIN_DISPLAY=window: the window module cannot be loaded: "),
              std::string::npos)
        << message;
    EXPECT_NE(message.find((dir / "wabrin-window.so").string()), std::string::npos) << message;
  } else {
    EXPECT_NE(message.find("this build has no window view"), std::string::npos) << message;
  }
  fs::remove_all(dir);
}

}  // namespace
