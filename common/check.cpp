/*
 * Ends the process through abort, so no handler for FatalError can intercept it.
 */
#include "common/check.h"

#include <cstdio>
#include <cstdlib>

namespace common {

void check_failed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

}  // namespace common
