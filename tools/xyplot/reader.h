#pragma once
// The streaming reader both file forms share. A grammar turns one line into
// a row of values; the reader feeds it the lines of an input, in parallel
// slices once the grammar says the rows ahead no longer change its state,
// and collects the rows into one array per value.
//
// A grammar G offers:
//   bool ready() const;              // later lines may be parsed in parallel
//   std::size_t width() const;       // values per row, once a row has been read
//   std::size_t min_row_bytes() const;  // shortest row with its line end
//   const char* fast_line(const char* p, const char* slice_end, f32* row, f64* min,
//                         f64* max, Kind& kind) const;
//   Outcome exact(const char* begin, const char* end, std::vector<f32>& row,
//                 std::vector<f64>& min, std::vector<f64>& max);
// `fast_line` reads the line at p of a slice that ends with an LF, for a
// ready grammar, without naming faults, and returns the start of the next
// line (null on a fault); `exact`
// reads any line, may learn from it (a header, the columns, the bases), and
// names the fault; it sizes row, min and max when it learns the width. Both
// take the line without its LF; a CR is still there. min and max, one per
// value, take the extremes of the finite values.

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tools/xyplot/pool.h"
#include "tools/xyplot/table.h"

namespace xyplot::detail {

enum class Kind { row, skip, fault };

struct Outcome {
  Outcome() = default;
  explicit Outcome(Kind k, std::size_t at = 0, std::string why = {}, bool whole = false)
      : kind(k), column(at), reason(std::move(why)), whole_input(whole) {}

  Kind kind = Kind::skip;
  std::size_t column = 0;  // 1-based byte column of a fault; 0 names no column
  std::string reason;
  bool whole_input = false;  // a fault of the input as a whole, named without a line
};

std::string located(std::string_view name, std::size_t line, std::size_t column,
                    std::string_view reason);
std::string unlocated(std::string_view name, std::string_view reason);

// Where the values of one column go while a file is read. When the size of
// the input is known, one array is reserved for as many rows as it can hold:
// only the pages that get written are ever resident, and the array is
// handed over without a copy. Otherwise, or past that reservation, the
// values go into fixed blocks, so reading never moves what it has read:
// growing one vector by doubling would hold the old and the new copy at once.
class Store {
 public:
  static constexpr std::size_t kBlock = std::size_t{1} << 18;  // 1 MiB of floats

  void reserve(std::size_t count);
  void push(f32 v) {
    if (blocks_.empty() && first_.size() < first_.capacity()) {
      first_.push_back(v);
      return;
    }
    if (at_ == end_) grow();
    *at_++ = v;
  }
  // Appends every `stride`-th value of `values`, from the first.
  void append(const f32* values, std::size_t count, std::size_t stride);
  // Room left in the reserved array, while nothing has gone to the blocks.
  std::size_t room() const { return blocks_.empty() ? first_.capacity() - first_.size() : 0; }
  // Lengthens the reserved array by `count` values left unwritten, for
  // several threads to fill at once; count must not exceed room().
  f32* extend(std::size_t count);
  // The first `count` values as one array. Each block is released as soon
  // as it is copied, so the peak stays near one copy of the column.
  Values take(std::size_t count);

 private:
  void grow();

  Values first_;
  std::vector<std::unique_ptr<f32[]>> blocks_;
  f32* at_ = nullptr;
  f32* end_ = nullptr;
};

// One slice of a chunk, parsed by a worker into its own array.
struct Part {
  const char* begin = nullptr;
  const char* end = nullptr;  // just after an LF
  Values values;              // rows one after the other, `width` values each
  std::size_t used = 0;       // values written
  std::vector<f64> min;
  std::vector<f64> max;
  std::size_t lines = 0;
  bool clean = false;  // every line read; false hands the slice to the exact path
};

// Reads at an offset of a file, as much as the buffer holds before the
// end: the bytes put there, 0 at the end, -1 when reading failed.
using ReadAt =
    std::function<std::ptrdiff_t(std::span<char> buffer, std::size_t offset, std::string& why)>;

// Where the bytes come from: a source fills buffers one after the other
// (ReadChunk), or, a file that can be read at any offset, in pieces on
// several threads at once.
struct Source {
  const ReadChunk* read = nullptr;
  std::size_t expected_bytes = 0;
  const ReadAt* read_at = nullptr;
};

struct Collected {
  std::vector<Values> columns;
  std::vector<f64> min;
  std::vector<f64> max;
  std::size_t rows = 0;
  std::string error;
};

template <typename G>
class Reader {
 public:
  Reader(std::string_view name, G& grammar, const Limits& limits)
      : name_(name), g_(grammar), limits_(limits) {}

  Collected run(const Source& source) {
    try {
      expected_ = source.expected_bytes;
      read_at_ = source.read_at;
      learn_layout();
      read_all(*source.read);
      if (out_.error.empty()) copy_pending();
      if (out_.error.empty() && count_ == 0) out_.error = unlocated(name_, "no data points");
      if (out_.error.empty()) {
        out_.columns.reserve(stores_.size());
        for (Store& s : stores_) out_.columns.push_back(s.take(count_));
        out_.min = std::move(min_);
        out_.max = std::move(max_);
        out_.rows = count_;
      }
    } catch (const std::bad_alloc&) {
      out_ = Collected{};
      out_.error = located(name_, line_number_, 0, "out of memory");
    }
    stores_.clear();
    return std::move(out_);
  }

 private:
  void read_all(const ReadChunk& read) {
    // A file of known size comes in at least eight chunks (of 1 MiB at
    // least): the threads start on the first while the rest is read, and a
    // middling file needs no buffers of the largest size.
    std::size_t chunk = limits_.chunk_bytes;
    if (expected_ != 0) chunk = std::min(chunk, std::max<std::size_t>(expected_ / 8, 1 << 20));
    chunk = std::max<std::size_t>(chunk, 1);
    // Two buffers, each with room for one unfinished line carried over plus
    // one fresh chunk: the next chunk is read into one while the threads
    // parse the other. Left uninitialised, so a small file touches only the
    // pages it fills; the second is made only when a second chunk comes.
    const std::size_t size = limits_.max_line_bytes + 1 + chunk;
    std::array<std::unique_ptr<char[]>, 2> buffers;
    buffers[0] = std::make_unique_for_overwrite<char[]>(size);
    std::size_t current = 0;
    std::size_t held = 0;  // bytes of an unfinished line at the front
    std::string why;
    std::ptrdiff_t got = 0;
    if (read_at_) {
      if (expected_ != 0 && threads_for(expected_) > 1) pool(expected_);
      plan_pieces(buffers[0].get(), chunk);
      if (pool_) {
        const std::function<void(std::size_t)> work = [this](std::size_t i) {
          read_piece(pieces_[i]);
        };
        pool_->run(pieces_.size(), work);
        pieces_pending_ = false;
      }
      got = collect_pieces(why);
    } else {
      got = read(std::span(buffers[0].get(), chunk), why);
    }
    for (;;) {
      if (got < 0) {
        out_.error = unlocated(name_, "read error (" + why + ")");
        return;
      }
      const char* const begin = buffers[current].get();
      const char* const end = begin + held + static_cast<std::size_t>(got);
      if (got == 0) {
        if (held != 0) take_line(begin, begin + held);
        return;
      }
      const char* complete = end;  // just after the last LF in the buffer
      while (complete != begin && complete[-1] != '\n') --complete;
      const auto tail = static_cast<std::size_t>(end - complete);
      // An unfinished line longer than the limit is a fault, but only after
      // the complete lines before it, which may hold an earlier one.
      const bool too_long = tail > limits_.max_line_bytes;
      const std::size_t other = 1 - current;
      std::ptrdiff_t next = 0;
      std::string next_why;
      if (!too_long && !buffers[other]) {
        buffers[other] = std::make_unique_for_overwrite<char[]>(size);
      }
      // A file read at offsets is read in pieces by the threads that parse
      // this chunk; only the line carried over is copied here.
      if (!too_long && read_at_) plan_pieces(buffers[other].get() + tail, chunk);
      const auto read_next = [&] {
        if (too_long) return;
        std::memcpy(buffers[other].get(), complete, tail);
        if (!read_at_) next = read(std::span(buffers[other].get() + tail, chunk), next_why);
      };
      if (!take_lines(begin, complete, read_next)) return;
      if (!too_long && read_at_) next = collect_pieces(next_why);
      if (too_long) {
        ++line_number_;
        out_.error = located(name_, line_number_, 0, "line too long");
        return;
      }
      current = other;
      held = tail;
      got = next;
      why = std::move(next_why);
    }
  }

  // How many threads a chunk of `bytes` is worth.
  std::size_t threads_for(std::size_t bytes) const {
    std::size_t threads =
        limits_.threads != 0 ? limits_.threads : std::thread::hardware_concurrency();
    const std::size_t part = std::max<std::size_t>(limits_.min_part_bytes, 1);
    return std::clamp<std::size_t>(std::min(threads, bytes / part), 1, 64);
  }

  // The pool, made when the first chunk worth it comes, for as many threads
  // as the whole input is worth.
  Pool& pool(std::size_t bytes) {
    if (!pool_) {
      const std::size_t threads =
          threads_for(std::max(bytes, expected_ != 0 ? expected_ : limits_.chunk_bytes));
      pool_.emplace(threads - 1);
    }
    return *pool_;
  }

  // Complete lines [begin, end), in parallel when there are enough of them;
  // `meanwhile` runs on this thread while the others parse, or after the
  // lines when they are read here.
  template <typename Meanwhile>
  bool take_lines(const char* begin, const char* end, const Meanwhile& meanwhile) {
    // The first lines decide what later ones mean; they are read here.
    while (begin != end && !g_.ready()) {
      const char* const lf =
          static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
      if (!take_line(begin, lf)) return false;
      begin = lf + 1;
    }
    const auto bytes = static_cast<std::size_t>(end - begin);
    if (width_ == 0 || threads_for(bytes) == 1) {
      if (!take_lines_exactly(begin, end)) return false;
      meanwhile();
      return true;
    }
    Pool& workers = pool(bytes);
    // More slices than threads, so a thread the system keeps waiting holds
    // up little: the others take its share.
    const std::size_t slices = std::min(
        4 * workers.size(),
        std::max<std::size_t>(bytes / std::max<std::size_t>(limits_.min_part_bytes, 1), 1));
    // The slices of this chunk go into one set of parts while the rows of
    // the last chunk are still being copied out of the other.
    set_ ^= 1;
    std::vector<Part>& parts = sets_[set_];
    if (parts.size() < slices) parts.resize(slices);
    const char* at = begin;
    for (std::size_t i = 0; i < slices; ++i) {
      const char* stop = i + 1 == slices ? end : begin + bytes * (i + 1) / slices;
      if (stop < at) stop = at;
      // Every slice ends just after an LF; the last LF of the region is `end - 1`.
      if (stop != end && stop != at) {
        stop = static_cast<const char*>(
                   std::memchr(stop - 1, '\n', static_cast<std::size_t>(end - stop + 1))) +
               1;
      }
      parts[i].begin = at;
      parts[i].end = stop;
      at = stop;
    }
    // One job: the slices, and the copies left from the chunk before.
    const auto parse = [this, &parts, slices](std::size_t i) {
      if (i < slices) {
        parse_part(parts[i]);
      } else {
        copy(pending_[i - slices]);
      }
    };
    const std::size_t copies = pending_.size();
    const std::size_t reads = pieces_pending_ ? pieces_.size() : 0;
    const std::function<void(std::size_t)> job = [&](std::size_t i) {
      if (i < slices + copies) {
        parse(i);
      } else {
        read_piece(pieces_[i - slices - copies]);
      }
    };
    workers.start(slices + copies + reads, job);
    meanwhile();
    workers.wait();
    pending_.clear();
    if (reads != 0) pieces_pending_ = false;
    for (std::size_t i = 0; i < slices;) {
      // A run of slices taken whole: clean, and within the point limit.
      std::size_t stop = i;
      std::size_t rows = 0;
      std::size_t lines = 0;
      for (; stop < slices; ++stop) {
        const Part& part = parts[stop];
        const std::size_t part_rows = part.used / width_;
        if (!part.clean || limits_.max_points - count_ - rows < part_rows) break;
        rows += part_rows;
        lines += part.lines;
      }
      store(parts, i, stop, rows);
      count_ += rows;
      line_number_ += lines;
      if (stop == slices) break;
      // The slice the fast path gave up on: line by line, to name the fault.
      if (!take_lines_exactly(parts[stop].begin, parts[stop].end)) return false;
      i = stop + 1;
    }
    return true;
  }

  // The fast path of a worker: complete lines only, and it stops at the
  // first line it cannot take. It keeps no line numbers; whoever finds a
  // slice unclean reads it again line by line to name the fault.
  void parse_part(Part& part) const {
    part.used = 0;
    part.lines = 0;
    part.clean = false;
    try {
      part.min.assign(width_, std::numeric_limits<f64>::infinity());
      part.max.assign(width_, -std::numeric_limits<f64>::infinity());
      // Room for the slice's rows as they come; the array is kept for the
      // next chunk, and grows only while the slices do.
      if (part.values.size() < width_) part.values.resize(std::max<std::size_t>(width_, 1024));
      const char* p = part.begin;
      std::size_t lines = 0;
      std::size_t used = 0;
      while (p != part.end) {
        if (part.values.size() - used < width_) part.values.resize(2 * part.values.size());
        Kind kind = Kind::skip;
        const char* const next = g_.fast_line(p, part.end, part.values.data() + used,
                                              part.min.data(), part.max.data(), kind);
        if (!next || static_cast<std::size_t>(next - p) > limits_.max_line_bytes + 1) break;
        if (kind == Kind::row) used += width_;
        ++lines;
        p = next;
      }
      part.used = used;
      part.lines = lines;
      part.clean = p == part.end;
    } catch (const std::bad_alloc&) {
      // The exact path tries again and reports the shortage itself.
    }
  }

  // One piece of a chunk read at an offset, by whichever thread takes it.
  struct Piece {
    char* to = nullptr;
    std::size_t length = 0;
    std::size_t offset = 0;
    std::ptrdiff_t got = 0;
    std::string why;
  };

  // Pieces for the `chunk` bytes after those read so far, one a thread, of
  // the least size of a slice at least.
  void plan_pieces(char* to, std::size_t chunk) {
    const std::size_t least = std::max<std::size_t>(limits_.min_part_bytes, 1);
    const std::size_t n = pool_ ? std::clamp<std::size_t>(chunk / least, 1, pool_->size()) : 1;
    pieces_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t from = chunk * i / n;
      pieces_[i].to = to + from;
      pieces_[i].length = chunk * (i + 1) / n - from;
      pieces_[i].offset = offset_ + from;
      pieces_[i].got = 0;
      pieces_[i].why.clear();
    }
    pieces_pending_ = true;
  }

  void read_piece(Piece& piece) const {
    try {
      piece.got = (*read_at_)(std::span(piece.to, piece.length), piece.offset, piece.why);
    } catch (const std::bad_alloc&) {
      piece.got = -1;
      piece.why = "out of memory";
    }
  }

  // The bytes the pieces read, as one read of the whole chunk gives them:
  // up to the first piece that fell short, where the file ends; a failure
  // after some bytes comes with the next chunk, as a reading in order
  // meets it.
  std::ptrdiff_t collect_pieces(std::string& why) {
    if (failed_) {
      why = std::move(failed_why_);
      return -1;
    }
    if (pieces_pending_) {
      for (Piece& piece : pieces_) read_piece(piece);
      pieces_pending_ = false;
    }
    std::size_t total = 0;
    for (Piece& piece : pieces_) {
      if (piece.got < 0) {
        if (total == 0) {
          why = std::move(piece.why);
          return -1;
        }
        failed_ = true;
        failed_why_ = std::move(piece.why);
        break;
      }
      total += static_cast<std::size_t>(piece.got);
      if (static_cast<std::size_t>(piece.got) < piece.length) break;
    }
    offset_ += total;
    return static_cast<std::ptrdiff_t>(total);
  }

  // The rows of one part, to be copied into their place in the arrays.
  struct Copy {
    const Part* part = nullptr;
    std::vector<f32*> to;  // per column
  };

  void copy(const Copy& job) const {
    const std::size_t n = job.part->used / width_;
    const f32* const from = job.part->values.data();
    for (std::size_t c = 0; c < width_; ++c) {
      f32* const out = job.to[c];
      for (std::size_t r = 0; r < n; ++r) out[r] = from[r * width_ + c];
    }
  }

  void copy_pending() {
    if (pending_.empty()) return;
    const std::function<void(std::size_t)> work = [this](std::size_t k) { copy(pending_[k]); };
    pool_->run(pending_.size(), work);
    pending_.clear();
  }

  // Adds the rows of slices [first, last), `rows` in all, to the columns.
  // Writing the reserved arrays is mostly first touches of fresh pages, so
  // the slices are copied in on the pool's threads, each to its own place,
  // in the job of the next chunk (or at the end): the place is set aside
  // now, so rows taken later go after them.
  void store(const std::vector<Part>& parts, std::size_t first, std::size_t last,
             std::size_t rows) {
    for (std::size_t i = first; i < last; ++i) {
      for (std::size_t c = 0; c < width_; ++c) {
        min_[c] = std::min(min_[c], parts[i].min[c]);
        max_[c] = std::max(max_[c], parts[i].max[c]);
      }
    }
    bool room = pool_.has_value();
    for (const Store& s : stores_) room = room && s.room() >= rows;
    if (room) {
      std::vector<f32*> to(width_);
      for (std::size_t c = 0; c < width_; ++c) to[c] = stores_[c].extend(rows);
      for (std::size_t i = first; i < last; ++i) {
        pending_.push_back({&parts[i], to});
        const std::size_t n = parts[i].used / width_;
        for (f32*& column : to) column += n;
      }
      return;
    }
    for (std::size_t i = first; i < last; ++i) {
      for (std::size_t c = 0; c < width_; ++c) {
        stores_[c].append(parts[i].values.data() + c, parts[i].used / width_, width_);
      }
    }
  }

  bool take_lines_exactly(const char* p, const char* end) {
    while (p != end) {
      const char* const lf =
          static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (!take_line(p, lf)) return false;
      p = lf + 1;
    }
    return true;
  }

  // The columns, once the grammar knows how many values a row has.
  void learn_layout() {
    if (width_ != 0 || g_.width() == 0) return;
    width_ = g_.width();
    stores_.resize(width_);
    min_.resize(width_, std::numeric_limits<f64>::infinity());
    max_.resize(width_, -std::numeric_limits<f64>::infinity());
    row_.resize(width_);
    if (expected_ != 0) {
      const std::size_t most = std::min(
          expected_ / std::max<std::size_t>(g_.min_row_bytes(), 1) + 1, limits_.max_points);
      for (Store& s : stores_) s.reserve(most);
    }
  }

  // Handles one line; false when it ends the reading with a fault.
  bool take_line(const char* begin, const char* end) {
    ++line_number_;
    if (static_cast<std::size_t>(end - begin) > limits_.max_line_bytes) {
      out_.error = located(name_, line_number_, 0, "line too long");
      return false;
    }
    // Columns count from the start of the line as stored, mark included.
    std::size_t mark_bytes = 0;
    if (line_number_ == 1 && std::string_view(begin, end).starts_with("\xEF\xBB\xBF")) {
      begin += 3;
      mark_bytes = 3;
    }
    const Outcome r = g_.exact(begin, end, row_, min_, max_);
    learn_layout();
    if (r.kind == Kind::skip) return true;
    if (r.kind == Kind::fault) {
      out_.error = r.whole_input ? unlocated(name_, r.reason)
                                 : located(name_, line_number_,
                                           r.column == 0 ? 0 : r.column + mark_bytes, r.reason);
      return false;
    }
    if (count_ == limits_.max_points) {
      out_.error = located(name_, line_number_, 0,
                           "too many points (at most " + std::to_string(limits_.max_points) + ")");
      return false;
    }
    for (std::size_t c = 0; c < width_; ++c) stores_[c].push(row_[c]);
    ++count_;
    return true;
  }

  std::string_view name_;
  G& g_;
  Limits limits_;
  Collected out_;
  std::vector<Store> stores_;
  std::vector<f64> min_;
  std::vector<f64> max_;
  std::vector<f32> row_;
  std::size_t width_ = 0;
  std::size_t expected_ = 0;
  std::size_t count_ = 0;
  std::size_t line_number_ = 0;
  // Two sets of parts, kept, so the slices reuse their arrays.
  std::array<std::vector<Part>, 2> sets_;
  std::size_t set_ = 0;
  std::vector<Copy> pending_;  // rows of the last chunk not yet in place
  const ReadAt* read_at_ = nullptr;
  std::vector<Piece> pieces_;
  bool pieces_pending_ = false;  // planned, not yet read
  std::size_t offset_ = 0;       // of the next byte to read
  bool failed_ = false;          // a piece failed after bytes that came first
  std::string failed_why_;
  std::optional<Pool> pool_;
};

}  // namespace xyplot::detail
