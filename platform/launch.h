#pragma once
// Start-up shared by every program of the project: --help and --version,
// the settings in the environment (a bad one is a message and exit status
// 2 before anything else), the emulated screen with its presenters, the
// real host, and the clean-up at the end, whatever way the program ends.

#include <functional>
#include <string_view>

#include "console/host.h"
#include "video/bios.h"

namespace platform {

using Program = std::function<int(console::Host& host, video::Bios& bios)>;

struct ProgramInfo {
  std::string_view name;        // "wabrin"
  std::string_view summary;     // one line for --help
  std::string_view usage = "";  // extra usage text (arguments), if any
};

// Runs `program` and returns the process exit status.
int launch(const ProgramInfo& info, int argc, char** argv, const Program& program);

}  // namespace platform
