#pragma once
// Reads a snapshot's PNG back into pixels, so tests can compare what a
// program wrote with a golden picture.

#include <optional>
#include <vector>

#include "common/types.h"

namespace test_support {

// The pixels of a 640 x 200 greyscale PNG of any bit depth, one byte per
// pixel, 1 where the sample is non-zero; nullopt for anything else.
std::optional<std::vector<common::u8>> decode_png(const std::vector<common::u8>& bytes);
// The same for a greyscale PNG of exactly width x height pixels.
std::optional<std::vector<common::u8>> decode_png(const std::vector<common::u8>& bytes, int width,
                                                  int height);

}  // namespace test_support
