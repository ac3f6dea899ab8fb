#pragma once
// The check for a mistake of the calling code that no input can cause. A
// failed check names the mistake and where it was found on standard error
// and aborts: it is a bug to fix, never an answer to bad input, which ends
// the program with a fatal report instead (common/fatal.h).

namespace common {

[[noreturn]] void check_failed(const char* what, const char* file, int line);

// The builtins are default arguments, so they name the caller's file and line.
inline void check(bool holds, const char* what, const char* file = __builtin_FILE(),
                  int line = __builtin_LINE()) {
  if (!holds) [[unlikely]]
    check_failed(what, file, line);
}

}  // namespace common
