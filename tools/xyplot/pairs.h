#pragma once
// Reading strict X–Y pair files: the form xyplot took before it read
// columns (table.h), kept for the programs and tests that want exactly two
// numbers a line. A file holds one pair per line: two numbers separated by
// blanks, tabs or one comma (with optional blanks around it). Lines that are
// empty or blank, and lines whose first non-blank character is '#', are
// skipped; a trailing CR is dropped, so CR LF files read the same, and a
// UTF-8 byte-order mark before the first line is ignored. Numbers take the
// decimal and exponent forms (with an optional leading '+') and are
// correctly rounded to single precision. A value too small for single
// precision becomes a zero of its sign, as rounding makes it; a value too
// large for it, an infinity or a NaN is refused. Any other text is refused.
//
// The file is read by the same streaming reader as a table (table.h), with
// the same bounds on memory and the same guarantee: the fault reported is
// always the first one in the file, whatever the chunks and threads.

#include <cstddef>
#include <string>
#include <string_view>

#include "tools/xyplot/table.h"

namespace xyplot {

enum class LineKind { pair, skip, fault };

struct LineResult {
  LineKind kind = LineKind::skip;
  f32 x = 0;
  f32 y = 0;
  std::size_t column = 0;   // 1-based byte column of a fault
  std::string_view reason;  // static text of a fault
};

// One line, without its LF (a trailing CR is still there and dropped here).
LineResult parse_line(std::string_view line);

struct Loaded {
  Values x;
  Values y;
  // Empty on success, else "NAME:LINE:COLUMN: reason" or "NAME: reason".
  std::string error;

  bool ok() const { return error.empty(); }
};

// Reads a whole input through `read`; `name` is used in messages only.
// A file without a single pair is a fault. `expected_bytes`, when not 0, is
// the size the input is known to have; it only lets the points be stored
// without a final copy, and an input of another size reads the same.
Loaded read_pairs(std::string_view name, const ReadChunk& read, const Limits& limits = {},
                  std::size_t expected_bytes = 0);

// Opens `path` and reads it with read_pairs.
Loaded load_file(const std::string& path, const Limits& limits = {});

}  // namespace xyplot
