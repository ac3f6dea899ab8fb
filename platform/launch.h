#pragma once
// Start-up shared by every program of the project: the arguments
// (--help, --version, nothing else) and a run of the program on the
// stand-in machine (platform/machine.h), which is built from the settings
// in the environment (a bad one is a message and exit status 2 before
// anything else) and torn down at the end, whatever way the program ends.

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
  // What the usage line shows after the name.
  std::string_view arguments = "[--help | --version]";
};

// Answers --help or --version, refuses any other argument (status 2), or
// runs `program`; returns the process exit status.
int launch(const ProgramInfo& info, int argc, char** argv, const Program& program);

// For a program with arguments of its own: the help text (settings
// included) or the version on standard output; both return status 0.
int show_help(const ProgramInfo& info);
int show_version(const ProgramInfo& info);

// Runs `program` on a machine built from the environment and returns the
// exit status: the program's own, 2 for a bad setting or a file that could
// not be written, 70 for an internal failure.
int run(const ProgramInfo& info, const Program& program);

}  // namespace platform
