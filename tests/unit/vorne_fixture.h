#pragma once
// One plot package on a scripted console and a recording display, built
// afresh for each test, in either build.

#include <array>
#include <string>
#include <vector>

#include "console/console.h"
#include "demo/profiles.h"
#include "kavrin/kavrin.h"
#include "tests/support/recording_bios.h"
#include "tests/support/scripted_host.h"
#include "video/video.h"
#include "vorne/vorne.h"

namespace vorne::testing_support {

using common::f32;
using common::i32;

struct Rig {
  explicit Rig(const demo::Profile& build, std::vector<std::string> lines = {})
      : profile(build),
        host(std::move(lines)),
        console(build.console, host),
        video(bios),
        kavrin(build.number, video),
        plot(build.plot, console, video, kavrin) {}

  const demo::Profile& profile;
  test_support::ScriptedHost host;
  console::Console console;
  test_support::RecordingBios bios;
  video::Video video;
  kavrin::Kavrin kavrin;
  Vorne plot;
};

// The demonstration's data for an amplitude, stored as the main program
// stores them: DX = PI * 2 / 101 with PI one unit below the nearest float
// to pi, then (I - 1) * DX and A * sin(X) (or sin(2 X)), each rounded once.
struct Sine {
  std::array<f32, 151> X{};
  std::array<f32, 151> Y{};
  explicit Sine(f32 amplitude, common::f64 frequency = 1.0) {
    const f32 PI = std::bit_cast<f32>(0x40490FDAu);
    const f32 DX = common::store(common::wide(PI) * 2.0 / 101.0);
    for (i32 i = 1; i <= 101; ++i) {
      const auto at = static_cast<std::size_t>(i - 1);
      X[at] = common::store(common::wide(i - 1) * common::wide(DX));
      Y[at] = common::store(common::wide(amplitude) * std::sin(frequency * common::wide(X[at])));
    }
  }
};

}  // namespace vorne::testing_support
