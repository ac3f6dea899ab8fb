// The package inside someone else's program. The first call builds the
// stand-in machine from the environment and the same object graph the
// programs build (the first build of the package: no bound on the arrays,
// points held to the frame, the rounding number writer); the caller's exit
// tears it down once. A fatal ending writes the package's report, tears the
// machine down and ends the caller with the report's status, because
// failures are not returned to callers.

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <span>
#include <string>

#include "demo/package.h"
#include "demo/profiles.h"
#include "platform/machine.h"
#include "vorne/plot.h"
#include "vorne/vorne.h"

namespace {

using common::f32;
using common::i32;

constexpr int kInternalFailure = 70;

struct Session {
  std::unique_ptr<platform::Machine> machine;
  std::unique_ptr<demo::Package> package;
  pid_t owner = 0;
  bool ended = false;
};

// Made on the first call and never freed: the exit handler still needs it
// after every static object of the caller may be gone.
Session* session = nullptr;

std::string program_name() {
  const char* name = program_invocation_short_name;
  return name != nullptr && *name != '\0' ? name : "vorne";
}

// The caller's normal end. A child forked after a plot ends without
// touching what belongs to its parent (the files, the terminal, the window).
void end_at_exit() {
  Session* s = session;
  if (s == nullptr || s->ended || s->machine->finished() || s->owner != ::getpid()) return;
  s->ended = true;
  std::fflush(stdout);
  try {
    s->package->console.finish();
  } catch (...) {
    // Ending the console line is all that could go wrong; the machine
    // still has to be put back.
  }
  s->machine->finish(0);
}

[[noreturn]] void end_caller(Session& s, int status) {
  s.ended = true;
  std::exit(s.machine->finish(status));
}

Session& the_session() {
  if (session != nullptr) return *session;
  std::string error;
  const std::string name = program_name();
  std::unique_ptr<platform::Machine> machine =
      platform::Machine::start(platform::Environment::from_process(), name, error);
  if (!machine) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
    std::exit(platform::kBadSettingStatus);
  }
  session = new Session;
  session->package =
      std::make_unique<demo::Package>(demo::kWabrin, machine->host(), machine->bios());
  session->machine = std::move(machine);
  session->owner = ::getpid();
  // Registered after the machine is built, so it runs before the machine's
  // own exit handler and those of whatever the machine loaded (the window
  // module and SDL): the console line is ended while the view is still up.
  std::atexit(end_at_exit);
  return *session;
}

// Runs one entry: caller's stdio output first, then the entry; any ending
// other than a normal return ends the caller here, with the machine torn
// down first.
template <class Entry>
void enter(Entry&& entry) {
  std::fflush(stdout);
  Session& s = the_session();
  // After the caller's exit handler ran there is no screen to draw on.
  if (s.ended) return;
  int status = 0;
  try {
    status = s.package->guard([&] {
      entry(s.package->plot);
      return 0;
    });
  } catch (const std::exception& e) {
    s.machine->flush();
    s.machine->report(std::string("internal failure: ") + e.what());
    end_caller(s, kInternalFailure);
  } catch (...) {
    s.machine->flush();
    s.machine->report("internal failure");
    end_caller(s, kInternalFailure);
  }
  if (status != 0) end_caller(s, status);
  // A snapshot that could not be written ends the caller now, while the
  // exit status can still say so.
  if (s.machine->files_failed()) end_caller(s, 0);
}

// No point is read for a count below one, so the arrays may then be empty.
std::span<const f32> points(const float* values, i32 n) {
  if (n < 1) return {};
  return {values, static_cast<std::size_t>(n)};
}

void refuse_null(const char* entry) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s: a null array with %s\n", program_name().c_str(), entry,
               "points to read");
  if (session != nullptr && !session->ended) end_caller(*session, platform::kBadSettingStatus);
  std::exit(platform::kBadSettingStatus);
}

void plot_points(const float* x, const float* y, i32 n, bool over) {
  if (n >= 1 && (x == nullptr || y == nullptr)) refuse_null(over ? "OVERXY" : "PLOTXY");
  enter([&](vorne::Vorne& plot) {
    if (over) {
      plot.OVERXY(points(x, n), points(y, n), n);
    } else {
      plot.PLOTXY(points(x, n), points(y, n), n);
    }
  });
}

}  // namespace

extern "C" {

VORNE_API void vorne_plotxy(const float* x, const float* y, int32_t n) {
  plot_points(x, y, n, false);
}

VORNE_API void vorne_overxy(const float* x, const float* y, int32_t n) {
  plot_points(x, y, n, true);
}

VORNE_API void vorne_pltend(void) {
  enter([](vorne::Vorne& plot) { plot.PLTEND(); });
}

VORNE_API void vorne_axscal(float* amin, float* amax, float* tick, float* smin, float* smax) {
  vorne::AXSCAL(*amin, *amax, *tick, *smin, *smax);
}

// The Fortran 77 entries, as gfortran names a call without an interface:
// every argument by reference.
VORNE_API void plotxy_(const float* x, const float* y, const int32_t* n) {
  plot_points(x, y, *n, false);
}

VORNE_API void overxy_(const float* x, const float* y, const int32_t* n) {
  plot_points(x, y, *n, true);
}

VORNE_API void pltend_() { vorne_pltend(); }

VORNE_API void axscal_(float* amin, float* amax, float* tick, float* smin, float* smax) {
  vorne_axscal(amin, amax, tick, smin, smax);
}

}  // extern "C"
