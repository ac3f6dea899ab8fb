#pragma once
// A statement's position in this project's own source: the module it belongs
// to and its line. Fatal reports name it. Callers write `here(kModule)`, and
// the line is the caller's own line, taken by the compiler.

#include <string_view>

#include "common/types.h"

namespace common {

struct SourcePos {
  std::string_view module;
  i32 line = 0;
};

// clang 14 with this standard library has no std::source_location, so the
// builtin serves as the default argument: it evaluates at the call site.
constexpr SourcePos here(std::string_view module, i32 line = __builtin_LINE()) {
  return SourcePos{module, line};
}

}  // namespace common
