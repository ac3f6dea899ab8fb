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
  write,  // ": WRITE("
  debug,  // ": $DEBUG" — the checks of the calling code (F6096, F6099)
};

// Error numbers; the report shows 6000 plus the number (F6099).
namespace err {
inline constexpr i32 kSubscript = 96;  // F6096
inline constexpr i32 kOverflow = 99;   // F6099
inline constexpr i32 kRepeatTooLarge = 100;
inline constexpr i32 kRepeatNotInteger = 101;
inline constexpr i32 kSecondPoint = 102;
inline constexpr i32 kInvalidNumber = 103;
inline constexpr i32 kOutOfRange = 104;
inline constexpr i32 kLineTooLong = 407;
inline constexpr i32 kReadFailure = 500;
inline constexpr i32 kEndOfInput = 501;
inline constexpr i32 kRepeatBelowOne = 502;
inline constexpr i32 kTwoRepeats = 503;
inline constexpr i32 kQuotedValue = 504;
inline constexpr i32 kLiteralInRead = 509;
}  // namespace err

struct FatalError {
  i32 number = 0;
  Statement statement = Statement::debug;
  std::optional<SourcePos> where;
  std::string_view file = "CON";  // shown for numbers of 100 and above
};

[[noreturn]] void raise_fatal(i32 number, Statement statement, SourcePos where,
                              std::string_view file = "CON");

// The message text of an error number ("" for an unknown one).
std::string_view fatal_message(i32 number);

// The report's bytes, from the leading CR LF to the closing CR LF.
std::string fatal_report(const FatalError& error);

}  // namespace common
