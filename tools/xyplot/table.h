#pragma once
// Reading the data files of xyplot: columns of numbers, one row per line.
//
// The form of a file:
// - Lines end in LF; a trailing CR is dropped and a UTF-8 byte-order mark
//   before the first line is ignored. Empty and blank lines, and lines whose
//   first non-blank character is '#', are skipped; a '#' after the values
//   starts a comment that runs to the end of the line.
// - The values of a row are separated by blanks and tabs, or by one comma,
//   or by one semicolon, with blanks allowed around it; each line chooses by
//   the first separator after its first value. Between two commas (or
//   semicolons), or before the first and after the last, a field may be
//   empty.
// - Every row holds as many fields as the first one. A missing value (an
//   empty field, or NaN or NA in any case, "-nan" too) is stored as a NaN,
//   which breaks a curve there. Any other value is a decimal number with an
//   optional sign and exponent; an infinity ("inf", "infinity") is refused
//   like any text, since nothing can be drawn there.
// - The first line that is not skipped is a header when none of its fields
//   begins like a number and one at least is not a missing value; its
//   fields (split at commas if it has any, else at semicolons, else at
//   blanks) name the columns. A line of names anywhere else is refused.
// - ReadOptions::columns chooses the columns: the first is X, every further
//   one a curve against it. Without a choice X is the first column and Y the
//   second; a file of one column, or a choice of one column, is plotted
//   against the point number 1, 2, ... N.
// - Values that are read: as single precision, correctly rounded from the
//   text (a value too small for it becomes a zero of its sign, one too large
//   is refused). In relative mode, each value is read in double precision and
//   stored as float(value - base), the base being the first finite value of
//   its column, so the spread of values like epoch seconds survives; the
//   difference must fit single precision. The generated point numbers are a
//   column like any other in this respect.
// Columns that are not chosen are only counted, not read.
//
// The reader streams, with one pool of threads for the whole input: the
// next chunk is read while the current one is parsed in slices, and the
// values go into arrays reserved from the input's size when it is known, so
// memory stays near the arrays themselves. A slice with a fault is read again
// line by line, so the fault reported is always the first one in the file,
// and the result never depends on the chunk size or the number of threads.
// Nothing here writes to the console; a fault is one message that names the
// file, the line and the column.

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/types.h"

namespace xyplot {

using common::f32;
using common::f64;
using common::i32;

struct Limits {
  // The plot package counts points in a 32-bit integer.
  std::size_t max_points = static_cast<std::size_t>(std::numeric_limits<i32>::max());
  // Longer than any sensible row; it bounds what a hostile file without
  // line ends can make the reader hold.
  std::size_t max_line_bytes = 4096;
  // The largest chunk; an input of known size is cut into eight at least.
  std::size_t chunk_bytes = std::size_t{1} << 24;
  // Lines are parsed by up to this many threads (0: one per processor), in
  // slices of at least min_part_bytes; the result is the same for any count.
  std::size_t threads = 0;
  std::size_t min_part_bytes = std::size_t{1} << 16;
};

// An allocator that leaves new floats unwritten: a large array can then be
// lengthened first and filled by several threads, each page touched once.
template <typename T>
struct Unwritten : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = Unwritten<U>;
  };
  Unwritten() = default;
  template <typename U>
  Unwritten(const Unwritten<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

using Values = std::vector<f32, Unwritten<f32>>;

// Fills the buffer from the start and returns how many bytes it put there:
// 0 at the end of the input, -1 when reading failed (with `why` set).
using ReadChunk = std::function<std::ptrdiff_t(std::span<char> buffer, std::string& why)>;

struct ReadOptions {
  // 1-based column numbers or header names; the first is X, the rest are Y
  // curves. Empty: columns 1 and 2, or a file of one column against the
  // point number. One entry: that column against the point number.
  std::vector<std::string> columns = {};
  // Store float(value - base), base the column's first finite value, with
  // the subtraction in double precision.
  bool relative = false;
  Limits limits = {};
};

struct Column {
  std::string name;        // the header's name for it, else ""
  std::size_t number = 0;  // 1-based column of the file; 0 for point numbers
  Values values;           // one per row; NaN marks a missing value
  f64 base = 0;            // what was subtracted before storing (0 unless relative)
  // Extremes of the finite values as read (single precision unless
  // relative), before the base is subtracted; +inf and -inf when none.
  f64 min = std::numeric_limits<f64>::infinity();
  f64 max = -std::numeric_limits<f64>::infinity();
};

struct Table {
  std::vector<Column> columns;  // [0] is X (or the point numbers 1..N), then each Y
  bool x_is_point_number = false;
  std::vector<std::string> header;  // every name of the header line, if there is one
  // Empty on success, else "NAME:LINE:COLUMN: reason" or "NAME: reason".
  std::string error;

  bool ok() const { return error.empty(); }
};

// Reads a whole input through `read`; `name` is used in messages only. A
// file without a single row is a fault. `expected_bytes`, when not 0, is the
// size the input is known to have; it only lets the values be stored without
// a final copy, and an input of another size reads the same.
Table read_table(std::string_view name, const ReadChunk& read, const ReadOptions& options = {},
                 std::size_t expected_bytes = 0);

// Opens `path` and reads it with read_table; "-" is standard input.
Table load_table(const std::string& path, const ReadOptions& options = {});

}  // namespace xyplot
