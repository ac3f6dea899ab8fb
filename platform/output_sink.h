#pragma once
// Somewhere bytes go: the process's standard output for the DOS character
// output, the emulated screen's teletype for the console's echo. The screen
// and the host each know only this, not each other.

#include <string_view>

namespace platform {

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void put(std::string_view bytes) = 0;
};

}  // namespace platform
