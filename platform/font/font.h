#pragma once
// This project's own 8 x 8 glyphs: the printable ASCII characters 32-126,
// drawn as ASCII art in font.cpp, and one placeholder glyph (a crossed box)
// for every other code, so a stray control or high byte is visible on the
// screen instead of silently blank.

#include <array>

#include "common/types.h"

namespace platform::font {

using common::u8;

// Eight rows, top first; bit 7 of each row is the leftmost pixel.
using Glyph = std::array<u8, 8>;

const Glyph& glyph(u8 code);

// True for the codes that have a glyph of their own (32-126).
constexpr bool printable(u8 code) { return code >= 32 && code <= 126; }

}  // namespace platform::font
