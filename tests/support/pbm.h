#pragma once
// Pictures of the screen as plain PBM (P1, one pixel row per text line): the
// form of the golden pictures, which reads well in a diff.

#include <optional>
#include <string>
#include <vector>

#include "platform/screen/screen.h"

namespace test_support {

// "P1\n640 200\n" and one line of 640 digits per pixel row.
std::string encode_pbm(const platform::Frame& frame);
// The pixels of a plain PBM of 640 x 200, nullopt if it is anything else.
std::optional<std::vector<common::u8>> decode_pbm(const std::string& text);

}  // namespace test_support
