#pragma once
// Reading X–Y pair files for xyplot. A file holds one pair per line: two
// numbers separated by blanks, tabs or one comma (with optional blanks
// around it). Lines that are empty or blank, and lines whose first non-blank
// character is '#', are skipped; a trailing CR is dropped, so CR LF files
// read the same, and a UTF-8 byte-order mark before the first line is
// ignored. Numbers take the decimal and exponent forms of std::from_chars
// (with an optional leading '+') and are converted by it, correctly rounded
// to single precision. A value too small for single precision becomes a
// zero of its sign, as rounding makes it; a value too large for it, an
// infinity or a NaN is refused.
//
// The reader streams: besides the points it holds two chunks (the next is
// read while the current one is parsed) and the points of one chunk. The
// points go into arrays reserved from the input's size when it is known,
// else into fixed blocks that are never moved, so a file of tens of
// millions of lines needs little more than its two arrays. The lines of a
// chunk are parsed in slices on several threads; a slice with a fault is
// read again line by line, so the fault reported is always the first one
// in the file.
// Nothing here writes to the console; a fault is returned as one message
// that names the file, the line and the column.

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
using common::i32;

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

struct Limits {
  // The plot package counts points in a 32-bit integer.
  std::size_t max_points = static_cast<std::size_t>(std::numeric_limits<i32>::max());
  // Longer than any sensible pair; it bounds what a hostile file without
  // line ends can make the reader hold.
  std::size_t max_line_bytes = 4096;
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

struct Loaded {
  Values x;
  Values y;
  // Empty on success, else "NAME:LINE:COLUMN: reason" or "NAME: reason".
  std::string error;

  bool ok() const { return error.empty(); }
};

// Fills the buffer from the start and returns how many bytes it put there:
// 0 at the end of the input, -1 when reading failed (with `why` set).
using ReadChunk = std::function<std::ptrdiff_t(std::span<char> buffer, std::string& why)>;

// Reads a whole input through `read`; `name` is used in messages only.
// A file without a single pair is a fault. `expected_bytes`, when not 0, is
// the size the input is known to have; it only lets the points be stored
// without a final copy, and an input of another size reads the same.
Loaded read_pairs(std::string_view name, const ReadChunk& read, const Limits& limits = {},
                  std::size_t expected_bytes = 0);

// Opens `path` and reads it with read_pairs.
Loaded load_file(const std::string& path, const Limits& limits = {});

}  // namespace xyplot
