#pragma once
// The answer lines xyplot types into the plot package's dialogue for it. The
// own scales are read in fields of 13 characters with 6 implied decimals,
// so a value is written in a form that the dialogue's own number rules read
// back as exactly the single-precision value meant, in at most 13
// characters, and right-aligned in its field (the blanks are dropped).

#include <span>
#include <string>

#include "common/types.h"

namespace xyplot {

using common::f32;

inline constexpr std::size_t kFieldWidth = 13;

// The shortest text of at most 13 characters that the real fields read as
// `value` (a zero of either sign as 0); "" for an infinity or a NaN.
std::string real_text(f32 value);

// One answer line (without its line end): each value right-aligned in its
// own 13-character field, no separators.
std::string real_fields(std::span<const f32> values);

}  // namespace xyplot
