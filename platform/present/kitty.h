#pragma once
// The emulated screen as one image in the kitty graphics protocol, for the
// terminals that show pictures that way and not as sixel (kitty, Ghostty;
// WezTerm and Konsole too). The frame goes as a PNG with every row sent
// twice (640 x 400, as the sixel picture), base64 in chunks of at most
// 4096 bytes, replies suppressed so none lands in the dialogue's input.
// The image has a fixed id: each redraw first deletes the picture before,
// so pictures replace each other instead of stacking up.
//
// Pure functions: no I/O, no state.

#include <string>
#include <string_view>

#include "platform/screen/screen.h"

namespace platform::present {

// Ours, and not the start-up question's 31.
inline constexpr int kKittyImageId = 640;
inline constexpr std::size_t kKittyChunkBytes = 4096;

// Deletes the picture and frees its data (nothing happens when none is up).
inline constexpr std::string_view kKittyDelete = "\x1b_Ga=d,d=I,i=640,q=2\x1b\\";

// kKittyDelete, then the picture at the cursor, which stays where it is.
std::string encode_kitty(const Frame& frame);

// Standard base64 with padding.
std::string base64(std::string_view bytes);

}  // namespace platform::present
