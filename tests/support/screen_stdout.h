#pragma once
// Standard output as the host treats it for the emulated screen: the bytes
// collected, and echoed on the screen's teletype only when standard output
// is the console. Header only: for the tests that link the platform.

#include <string>
#include <string_view>

#include "platform/screen/screen.h"
#include "tests/support/recording_bios.h"

namespace test_support {

class ScreenStdout final : public platform::OutputSink {
 public:
  ScreenStdout(platform::Screen& screen, StdoutIs is) : screen_(screen), is_(is) {
    screen.set_stdout(this);
  }
  ~ScreenStdout() override { screen_.set_stdout(nullptr); }
  ScreenStdout(const ScreenStdout&) = delete;
  ScreenStdout& operator=(const ScreenStdout&) = delete;

  void put(std::string_view b) override {
    bytes += b;
    if (is_ == StdoutIs::console) screen_.teletype().put(b);
  }
  std::string bytes;

 private:
  platform::Screen& screen_;
  StdoutIs is_;
};

}  // namespace test_support
