#include "platform/launch.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/environment.h"
#include "platform/host/posix_host.h"
#include "platform/present/png.h"
#include "platform/present/trace.h"
#include "platform/screen/screen.h"
#include "wabrin_version.h"

namespace platform {
namespace {

// Status for a failure of this program itself rather than of its input.
constexpr int kInternalFailure = 70;
constexpr int kBadUsage = 2;

void print(std::FILE* to, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), to);
  std::fflush(to);
}

std::string help_text(const ProgramInfo& info) {
  std::string out = "usage: ";
  out += info.name;
  out += " [--help | --version]\n";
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
      "  WABRIN_TERMINAL   how the terminal view draws: sixel, unicode, blocks,\n"
      "                    braille or ascii (unset: asks the terminal)\n"
      "  WABRIN_WINDOW     the window's shape: 16:10 (rows doubled, the default)\n"
      "                    or 4:3; F4 in the window switches\n"
      "  WABRIN_SNAPSHOTS  a folder (created if missing) that receives screen-NNNN.png\n"
      "                    and screen-NNNN.txt at every pause in graphics mode and\n"
      "                    whenever graphics mode is left\n"
      "  WABRIN_TRACE      a file that receives one line per video request\n"
      "  COMSPEC           the command interpreter the pause starts with /c\n";
  return out;
}

void report(const ProgramInfo& info, const std::string& message) {
  print(stderr, std::string(info.name) + ": " + message + "\n");
}

// The DOS character output: the process's standard output, through the host
// so it keeps its place among the console's own bytes and is echoed on the
// screen when standard output is the console.
class HostStdout final : public OutputSink {
 public:
  explicit HostStdout(PosixHost& host) : host_(host) {}
  void put(std::string_view bytes) override { host_.write(console::Stream::output, bytes); }

 private:
  PosixHost& host_;
};

}  // namespace

int launch(const ProgramInfo& info, int argc, char** argv, const Program& program) {
  if (argc > 1) {
    const std::string_view first = argv[1];
    if (argc == 2 && (first == "--help" || first == "-h")) {
      print(stdout, help_text(info));
      return 0;
    }
    if (argc == 2 && first == "--version") {
      print(stdout, std::string(info.name) + " " + std::string(wabrin::kVersion) + "\n");
      return 0;
    }
    print(stderr, std::string(info.name) + ": unexpected argument '" + std::string(first) +
                      "'\nusage: " + std::string(info.name) +
                      " [--help | --version]; settings come from the environment (see --help)\n");
    return kBadUsage;
  }

  const Environment env = Environment::from_process();
  std::string error;

  Screen screen;
  std::unique_ptr<Trace> trace;
  if (const auto path = env.get("WABRIN_TRACE")) {
    trace = std::make_unique<Trace>(screen);
    if (!trace->open(*path, error)) {
      report(info, "WABRIN_TRACE: " + error);
      return kBadUsage;
    }
  }
  std::unique_ptr<SnapshotPresenter> snapshots;
  if (const auto dir = env.get("WABRIN_SNAPSHOTS")) {
    if (!SnapshotPresenter::prepare(*dir, error)) {
      report(info, error);
      return kBadUsage;
    }
    snapshots = std::make_unique<SnapshotPresenter>(*dir);
  }

  // The host echoes standard output on the teletype only when standard
  // output is a terminal; it alone decides, so its test overrides hold here too.
  PosixHost host(Channels{}, &screen.teletype());
  HostStdout host_stdout(host);
  screen.set_stdout(&host_stdout);
  host.set_before_read([&screen] { screen.sync(SyncReason::before_read); });

  std::unique_ptr<Display> display = start_display(screen, host, env, error, info.name);
  if (!display) {
    report(info, error);
    return kBadUsage;
  }
  // The trace sees the program's requests on their way to the screen, and
  // is flushed as a presenter whenever the program waits or ends.
  screen.add_presenter(trace.get());
  screen.add_presenter(snapshots.get());
  video::Bios& bios = trace ? static_cast<video::Bios&>(*trace) : screen;

  int status = 0;
  try {
    status = program(display->console_host(host), bios);
  } catch (const std::exception& e) {
    host.flush();
    report(info, std::string("internal failure: ") + e.what());
    status = kInternalFailure;
  }

  screen.sync(SyncReason::exit);
  host.flush();
  display->finish();
  display.reset();
  screen.remove_presenter(trace.get());
  screen.remove_presenter(snapshots.get());
  // Trouble with the files is told only now, after the dialogue, so it never
  // lands in the middle of the program's own output.
  bool files_failed = false;
  if (trace) {
    trace->flush();
    if (!trace->error().empty()) report(info, trace->error());
    files_failed = !trace->error().empty();
  }
  if (snapshots && !snapshots->error().empty()) {
    report(info, snapshots->error());
    files_failed = true;
  }
  // A run that could not write the files it was asked for did not succeed,
  // even if the program did; a program's own failure status is kept.
  if (status == 0 && files_failed) status = kBadUsage;
  return status;
}

}  // namespace platform
