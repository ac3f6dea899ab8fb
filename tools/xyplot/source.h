#pragma once
// Opening an input for the readers: a file by name, or standard input as
// "-" where the caller allows it.

#include <cstddef>
#include <string>

#include "tools/xyplot/reader.h"
#include "tools/xyplot/table.h"

namespace xyplot::detail {

struct Opened {
  ReadChunk read;                  // owns the open file; reads until the end
  ReadAt read_at;                  // for a regular file opened here, else empty
  std::size_t expected_bytes = 0;  // the size of a regular file, else 0
  std::string error;               // "PATH: cannot open (...)"; empty on success
};

Opened open_input(const std::string& path, bool dash_is_standard_input);

// The source the reader takes from an opened input.
inline Source source_of(const Opened& opened) {
  return {&opened.read, opened.expected_bytes, opened.read_at ? &opened.read_at : nullptr};
}

}  // namespace xyplot::detail
