/*
 * Takes a program from its arguments to its exit status. launch settles the standard descriptors
 * before anything else is opened, answers a lone help or version option and refuses other
 * arguments; with none it goes on to run. run builds the Machine from the environment, hands its
 * host and bios to the program's callback and returns what finish makes of the status. Until a
 * Machine exists, errors are printed straight to stderr; afterwards they go through its report.
 */
#include "platform/launch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "common/escape.h"
#include "platform/environment.h"
#include "platform/host/standard_descriptors.h"
#include "platform/host/write_all.h"
#include "platform/machine.h"
#include "wabrin_version.h"

namespace platform {
namespace {

// Status for a failure of this program itself rather than of its input.
constexpr int kInternalFailure = 70;
// Text for --help or --version that could not be written ends with this status too.
constexpr int kBadUsage = kBadSettingStatus;

// False when the bytes did not all get out (errno says why).
bool print(std::FILE* to, std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), to) == text.size();
  // fwrite can succeed by merely filling the buffer, so the flush is what exposes a full disk.
  return std::fflush(to) == 0 && written && std::ferror(to) == 0;
}

// --help and --version: a text on standard output that must arrive.
int print_text(const ProgramInfo& info, std::string_view text) {
  // A descriptor closed at start stands on /dev/null, where print would succeed, so the record is
  // asked first.
  if (!was_closed_at_start(STDOUT_FILENO) && print(stdout, text)) return 0;
  // Kept before the message is printed, since that print may change errno.
  const int error = was_closed_at_start(STDOUT_FILENO) ? EBADF : errno;
  print(stderr, std::string(info.name) + ": " + output_failure(error) + "\n");
  return kBadUsage;
}

std::string help_text(const ProgramInfo& info) {
  std::string out = "usage: ";
  out += info.name;
  out += " ";
  out += info.arguments;
  out += "\n";
  out += std::string(info.summary) + "\n";
  if (!info.usage.empty()) {
    out += '\n';
    out += info.usage;
    out += '\n';
  }
  out +=
      "\nSettings, read from the environment (an empty value is the same as unset):\n"
      "  WABRIN_DISPLAY    where the screen is shown: window, terminal or none;\n"
      "                    unset, the window if a desktop is there, else the\n"
      "                    terminal view if input and output are a terminal\n"
      "  WABRIN_TERMINAL   how the terminal view draws: sixel, kitty, unicode,\n"
      "                    blocks, braille or ascii (unset: asks the terminal)\n"
      "  WABRIN_WINDOW     the window's shape: 16:10 (rows doubled, the default)\n"
      "                    or 4:3; F4 in the window switches\n"
      "  WABRIN_SNAPSHOTS  a folder (created if missing) that receives screen-NNNN.png\n"
      "                    and screen-NNNN.txt at every pause in graphics mode and\n"
      "                    whenever graphics mode is left; NNNN goes on after the\n"
      "                    highest number already there, so nothing is replaced\n"
      "  WABRIN_TRACE      a file that receives one line per video request\n"
      "  COMSPEC           the command interpreter the pause starts with /c\n";
  return out;
}

}  // namespace

int show_help(const ProgramInfo& info) { return print_text(info, help_text(info)); }

int show_version(const ProgramInfo& info) {
  return print_text(info, std::string(info.name) + " " + std::string(wabrin::kVersion) + "\n");
}

int launch(const ProgramInfo& info, int argc, char** argv, const Program& program) {
  open_standard_descriptors();
  if (argc > 1) {
    const std::string_view first = argv[1];
    // The option must stand alone: with "--help x" argc is 3, so the usage error below is given
    // instead.
    if (argc == 2 && (first == "--help" || first == "-h")) return show_help(info);
    if (argc == 2 && first == "--version") return show_version(info);
    print(stderr, std::string(info.name) + ": unexpected argument '" + common::escaped(first) +
                      "'\nusage: " + std::string(info.name) +
                      " [--help | --version]; settings come from the environment (see --help)\n");
    return kBadUsage;
  }
  return run(info, program);
}

int run(const ProgramInfo& info, const Program& program) {
  std::string error;
  std::unique_ptr<Machine> machine = Machine::start(Environment::from_process(), info.name, error);
  if (!machine) {
    print(stderr, std::string(info.name) + ": " + error + "\n");
    return kBadSettingStatus;
  }
  int status = 0;
  try {
    status = program(machine->host(), machine->bios());
  } catch (const std::exception& e) {
    // Flushed before the report, so that output still held does not appear after it.
    machine->flush();
    machine->report(std::string("internal failure: ") + e.what());
    status = kInternalFailure;
  }
  // Both paths end here: a program that threw is finished with 70, not with the 0 that status
  // started as.
  return machine->finish(status);
}

}  // namespace platform
