#pragma once
// The fatal ending shared by every module. A failed check anywhere raises a
// FatalError that carries the error number, the kind of statement and its
// source position; the program's one `run` function catches it, has the
// console write the report, and returns exit status 1. `fatal_report` builds
// the report's exact bytes and is pure.

#include <optional>
#include <string>
#include <string_view>

#include "common/source.h"
#include "common/types.h"

namespace common {

// The statement texts of the report.
enum class Statement {
  read,   // ": READ("
  debug,  // ": $DEBUG" — the checks of the calling code (F6096, F6099)
};

// Error numbers, as the report shows them after the F.
namespace err {
inline constexpr i32 F6096 = 6096;  // array subscript out of bounds
inline constexpr i32 F6099 = 6099;  // integer overflow
inline constexpr i32 F6100 = 6100;  // repeat count too large
inline constexpr i32 F6101 = 6101;  // repeat count not an integer
inline constexpr i32 F6102 = 6102;  // second decimal point in number
inline constexpr i32 F6103 = 6103;  // invalid number
inline constexpr i32 F6104 = 6104;  // number out of range
inline constexpr i32 F6407 = 6407;  // input line too long
inline constexpr i32 F6500 = 6500;  // read error
inline constexpr i32 F6501 = 6501;  // end of file encountered
inline constexpr i32 F6502 = 6502;  // repeat count less than 1
inline constexpr i32 F6503 = 6503;  // multiple repeat counts
inline constexpr i32 F6504 = 6504;  // string or pair where a real was expected
inline constexpr i32 F6509 = 6509;  // literal in input format
}  // namespace err

struct FatalError {
  i32 number = 0;
  Statement statement = Statement::debug;
  std::optional<SourcePos> where;
  std::string_view file = "CON";  // shown from F6100 up
};

[[noreturn]] void raise_fatal(i32 number, Statement statement, SourcePos where,
                              std::string_view file = "CON");

// The message text of an error number ("" for an unknown one).
std::string_view fatal_message(i32 number);

// The report's bytes, from the leading CR LF to the closing CR LF.
std::string fatal_report(const FatalError& error);

}  // namespace common
