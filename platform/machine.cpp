#include "platform/machine.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/display.h"
#include "platform/host/posix_host.h"
#include "platform/host/standard_descriptors.h"
#include "platform/host/write_all.h"
#include "platform/present/snapshot_presenter.h"
#include "platform/present/trace.h"
#include "platform/screen/screen.h"

namespace platform {
namespace {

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

// The machines not yet finished, newest first. Plain pointers with constant
// initialisation: the exit handler may run after every static object with a
// destructor is gone.
Machine* live_machines = nullptr;

}  // namespace

// Declared in the order they are built, so they are torn down in reverse:
// the view before the host and the screen it uses, the files last.
struct Machine::Parts {
  std::string program;
  std::unique_ptr<Trace> trace;
  std::unique_ptr<SnapshotPresenter> snapshots;
  Screen screen;
  // The host echoes standard output on the teletype only when standard
  // output is a terminal; it alone decides, so its test overrides hold here too.
  PosixHost host{Channels{}, &screen.teletype()};
  HostStdout host_stdout{host};
  std::unique_ptr<Display> display;
  std::optional<int> final_status;
  Machine* next_live = nullptr;
  pid_t owner = ::getpid();
};

// A program that ends by exit() from deep inside (the window closed, or the
// library's caller returning from main) still has its machine finished,
// once. Registered after the first machine's view is up, so it runs before
// the exit handlers of what the view loaded (the window module and SDL).
// A child forked by a library caller leaves the machines to its parent:
// the files, the terminal and the window are the parent's.
void Machine::finish_live_machines() {
  while (live_machines != nullptr) {
    Machine* machine = live_machines;
    if (machine->parts_->owner == ::getpid()) {
      machine->finish(0);
    } else {
      live_machines = machine->parts_->next_live;
    }
  }
}

std::unique_ptr<Machine> Machine::start(const Environment& env, std::string_view program,
                                        std::string& error) {
  // Before the trace and the snapshot folder are opened: neither may take
  // the place of a closed standard stream. Cheap, so the library's first
  // call does it too.
  open_standard_descriptors();
  auto parts = std::make_unique<Parts>();
  parts->program = program;
  if (const auto path = env.get("WABRIN_TRACE")) {
    parts->trace = std::make_unique<Trace>(parts->screen);
    if (!parts->trace->open(*path, error)) {
      error = "WABRIN_TRACE: " + error;
      return nullptr;
    }
  }
  if (const auto dir = env.get("WABRIN_SNAPSHOTS")) {
    parts->snapshots = SnapshotPresenter::open(*dir, error);
    if (!parts->snapshots) return nullptr;
  }

  Screen& screen = parts->screen;
  screen.set_stdout(&parts->host_stdout);
  parts->host.set_before_read([&screen] { screen.sync(SyncReason::before_read); });
  parts->display = start_display(screen, parts->host, env, error, program);
  if (!parts->display) return nullptr;
  // The trace sees the program's requests on their way to the screen, and
  // is flushed as a presenter whenever the program waits or ends.
  screen.add_presenter(parts->trace.get());
  screen.add_presenter(parts->snapshots.get());
  std::unique_ptr<Machine> machine(new Machine(std::move(parts)));
  machine->parts_->next_live = live_machines;
  live_machines = machine.get();
  static const bool registered = std::atexit(finish_live_machines) == 0;
  (void)registered;
  return machine;
}

Machine::Machine(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

Machine::~Machine() { finish(0); }

console::Host& Machine::host() { return parts_->display->console_host(parts_->host); }

const Frame& Machine::frame() const { return parts_->screen.frame(); }

video::Bios& Machine::bios() {
  if (parts_->trace) return *parts_->trace;
  return parts_->screen;
}

void Machine::flush() { parts_->host.flush(); }

bool Machine::files_failed() const {
  return (parts_->trace && !parts_->trace->error().empty()) ||
         (parts_->snapshots && !parts_->snapshots->error().empty());
}

void Machine::report(std::string_view message) const {
  std::string line = parts_->program;
  line += ": ";
  line += message;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

bool Machine::finished() const { return parts_->final_status.has_value(); }

int Machine::finish(int status) {
  Parts& p = *parts_;
  if (p.final_status) return *p.final_status;
  // Marked first: whatever happens below, nothing runs twice.
  p.final_status = status;
  for (Machine** at = &live_machines; *at != nullptr; at = &(*at)->parts_->next_live) {
    if (*at == this) {
      *at = p.next_live;
      break;
    }
  }
  p.screen.sync(SyncReason::exit);
  p.host.flush();
  p.display->finish();
  p.display.reset();
  p.screen.remove_presenter(p.trace.get());
  p.screen.remove_presenter(p.snapshots.get());
  // Trouble with the files is told only now, after the dialogue, so it never
  // lands in the middle of the program's own output.
  if (p.trace) {
    p.trace->flush();
    if (!p.trace->error().empty()) report(p.trace->error());
  }
  if (p.snapshots && !p.snapshots->error().empty()) report(p.snapshots->error());
  // A run that could not write the files it was asked for did not succeed,
  // even if the program did; a program's own failure status is kept.
  if (status == 0 && files_failed()) p.final_status = kBadSettingStatus;
  // So did a run whose output was lost. A program's own failure ending
  // (the fatal report, status 1) is kept byte for byte: nothing is added.
  if (status == 0 && p.host.output_error() != 0) {
    report(output_failure(p.host.output_error()));
    p.final_status = kBadSettingStatus;
  }
  return *p.final_status;
}

}  // namespace platform
