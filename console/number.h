#pragma once
// The rules by which a typed number becomes a real, shared by the
// list-directed read and the real fields of a formatted read. Pure: the text
// in, the value or the error number out; the caller raises the fatal report.
//
// Form: an optional sign, digits with at most one decimal point, and an
// optional exponent ("E" or "D" with an optional sign, or a bare sign, each
// followed by digits). Without a decimal point the digits carry `implied`
// decimals. At most 18 significant digits are used. The value is formed in
// double precision and must lie within the single-precision range.

#include <string_view>

#include "common/types.h"

namespace console {

struct NumberResult {
  common::f64 value = 0.0;
  common::i32 error = 0;  // 0, or F6102, F6103 or F6104
};

// Converts `text` with `implied` implied decimals. A text without a digit
// before its exponent is 0.0, and a zero never keeps its sign.
NumberResult parse_number(std::string_view text, common::i32 implied);

// The value as the variable receives it: rounded once to single precision;
// the sign of a zero is dropped.
common::f32 store_number(common::f64 value);

// The largest magnitude that is accepted: the double next above the largest
// single-precision value, 3.4028234663852886e38.
inline constexpr common::f64 kLargestReal = 3.402823466385289e38;

}  // namespace console
