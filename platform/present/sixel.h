#pragma once
// The emulated screen as one sixel image: exact pixels for terminals that
// can show them. The picture is two-colour with the background painted and
// both colour registers set (a transparent background would lose white
// lines on a white terminal), and every row is sent twice, 640 x 400,
// because terminals ignore the aspect field of the raster attributes.
//
// A pure function of the frame: no I/O, no state.

#include <string>

#include "platform/screen/screen.h"

namespace platform::present {

inline constexpr int kSixelWidthPx = kWidthPx;        // 640
inline constexpr int kSixelHeightPx = 2 * kHeightPx;  // 400: rows doubled

// DCS ... ST, ready to write to the terminal.
std::string encode_sixel(const Frame& frame);

}  // namespace platform::present
