#pragma once
// Opening an input for the readers: a file by name, or standard input as
// "-" where the caller allows it.

#include <cstddef>
#include <string>

#include "tools/xyplot/table.h"

namespace xyplot::detail {

struct Opened {
  ReadChunk read;                  // owns the open file; reads until the end
  std::size_t expected_bytes = 0;  // the size of a regular file, else 0
  std::string error;               // "PATH: cannot open (...)"; empty on success
};

Opened open_input(const std::string& path, bool dash_is_standard_input);

}  // namespace xyplot::detail
