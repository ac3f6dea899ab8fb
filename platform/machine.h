#pragma once
// The stand-in machine a run of the plot package lives on: the settings,
// the emulated screen, the real console host, the view that shows the
// screen, and the snapshot and trace files. A program's main, the library's
// first call and a test all get it the same way: `start` builds it from the
// environment (a setting that cannot be honoured is a message before
// anything is shown), and `finish` tears it down in one place — the exit
// sync point and its snapshot, the host's output flushed, the terminal put
// back, the window closed, the files' trouble reported and folded into the
// exit status.

#include <memory>
#include <string>
#include <string_view>

#include "console/host.h"
#include "platform/environment.h"
#include "video/bios.h"

namespace platform {

// The exit status of a run that could not do what its settings asked
// (a bad setting, a file that could not be written).
inline constexpr int kBadSettingStatus = 2;

class Machine {
 public:
  // nullptr and a message in `error` for a setting that cannot be
  // honoured; nothing has been shown or written then. `program` names the
  // window and the messages of `report`.
  static std::unique_ptr<Machine> start(const Environment& env, std::string_view program,
                                        std::string& error);

  // Finishes with status 0 when `finish` was never called.
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // What the program talks to: the console host (through the view, when
  // the view has to see the dialogue pass) and the video services.
  console::Host& host();
  video::Bios& bios();
  // The picture on the emulated screen now, for a program that writes it
  // itself (xyplot -o).
  const struct Frame& frame() const;

  // Writes what the host still holds to standard output.
  void flush();

  // A snapshot or the trace could not be written so far.
  bool files_failed() const;

  // "program: message" on standard error.
  void report(std::string_view message) const;

  // Ends the run: exit sync point, output flushed, view finished and
  // closed, file trouble reported. Returns `status`, or kBadSettingStatus
  // when `status` is 0 and a file failed. Runs once; a later call returns
  // what the first returned. A machine still running when the process
  // exits is finished by an exit handler (its file trouble is reported
  // then, but the exit status is already chosen).
  int finish(int status);
  bool finished() const;

 private:
  static void finish_live_machines();
  struct Parts;
  explicit Machine(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

}  // namespace platform
