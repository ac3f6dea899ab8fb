#pragma once
// The demonstration cycle shared by both programs: ask for the amplitude of
// a sine wave, tabulate 101 points of it, plot them, overlay a curve of
// twice the frequency, return to text mode and ask again, without end. Only
// a fatal error ends it; `run` then has the console write the report and
// returns the exit status, 1.

#include "console/host.h"
#include "demo/profiles.h"
#include "video/bios.h"

namespace demo {

int run(const Profile& profile, console::Host& host, video::Bios& bios);

}  // namespace demo
