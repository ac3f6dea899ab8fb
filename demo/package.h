#pragma once
// The object graph every program of the project builds on: the console, the
// video primitives, the number writer and the plot package, each in the
// build a profile names, over the host and the display the platform gives.
// `guard` runs a program body and turns a fatal ending into its report.

#include <utility>

#include "common/fatal.h"
#include "console/console.h"
#include "console/host.h"
#include "demo/profiles.h"
#include "kavrin/kavrin.h"
#include "video/bios.h"
#include "video/video.h"
#include "vorne/vorne.h"

namespace demo {

struct Package {
  Package(const Profile& profile, console::Host& host, video::Bios& bios)
      : console(profile.console, host),
        video(bios),
        kavrin(profile.number, video),
        plot(profile.plot, console, video, kavrin) {}

  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  // Returns what `body` returns, or the fatal report's exit status.
  template <class Body>
  int guard(Body&& body) {
    try {
      return std::forward<Body>(body)();
    } catch (const common::FatalError& e) {
      return console.end_with(e);
    }
  }

  console::Console console;
  video::Video video;
  kavrin::Kavrin kavrin;
  vorne::Vorne plot;
};

}  // namespace demo
