#include "tools/xyplot/pairs.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace xyplot {
namespace {

constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

const char* skip_blanks(const char* p, const char* end) {
  while (p != end && is_blank(*p)) ++p;
  return p;
}

// from_chars reports a magnitude outside single precision without saying
// which side it fell off. The text it matched is [-]digits[.digits][e[±]digits];
// the number is tiny when the decimal exponent of its leading significant
// digit is negative. An out-of-range float lies below 1e-45 or above 3e38, so
// the sign of that exponent alone decides, and it is clamped to stay small.
bool is_tiny(const char* p, const char* end) {
  if (p != end && *p == '-') ++p;
  i32 lead = 0;  // exponent of the leading significant digit, before the 'e' part
  bool found = false;
  i32 integer_digits = 0;
  for (; p != end && is_digit(*p); ++p) {
    if (found) {
      if (lead < 100000) ++lead;
    } else if (*p != '0') {
      found = true;
      lead = 0;
    }
    if (integer_digits < 100000) ++integer_digits;
  }
  if (p != end && *p == '.') {
    ++p;
    i32 fraction_index = 0;
    for (; p != end && is_digit(*p); ++p) {
      if (fraction_index < 100000) ++fraction_index;
      if (!found && *p != '0') {
        found = true;
        lead = -fraction_index;
      }
    }
  }
  i32 exponent = 0;
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    for (; p != end && is_digit(*p); ++p) {
      if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
    }
    if (negative) exponent = -exponent;
  }
  return lead + exponent < 0;
}

struct Number {
  const char* end = nullptr;  // null on a fault
  f32 value = 0;
  std::string_view reason;
};

Number parse_number(const char* p, const char* end) {
  // from_chars takes no '+', but people write one.
  if (p != end && *p == '+') {
    ++p;
    if (p == end || *p == '+' || *p == '-') return {nullptr, 0, "expected a number"};
  }
  f32 value = 0;
  const auto [stop, ec] = std::from_chars(p, end, value, std::chars_format::general);
  if (ec == std::errc::invalid_argument) return {nullptr, 0, "expected a number"};
  if (ec == std::errc::result_out_of_range) {
    if (!is_tiny(p, stop)) return {nullptr, 0, "number beyond the single-precision range"};
    value = *p == '-' ? -0.0f : 0.0f;  // what correct rounding gives
  } else if (!std::isfinite(value)) {
    return {nullptr, 0, "not a finite number"};
  }
  return {stop, value, {}};
}

LineResult fault(const char* begin, const char* at, std::string_view reason) {
  return {LineKind::fault, 0, 0, static_cast<std::size_t>(at - begin) + 1, reason};
}

// Where the values go while a file is read. When the size of the input is
// known, one array is reserved for as many points as it can hold (a pair
// line takes at least 4 bytes): only the pages that get written are ever
// resident, and the array is handed over without a copy. Otherwise, or past
// that reservation, the values go into fixed blocks, so reading never moves
// what it has read: growing one vector by doubling would hold the old and
// the new copy at once.
class Column {
 public:
  static constexpr std::size_t kBlock = std::size_t{1} << 18;  // 1 MiB of floats

  void reserve(std::size_t count) {
    try {
      first_.reserve(count);
    } catch (const std::bad_alloc&) {
      // Too large to reserve at once: the blocks take it all.
    } catch (const std::length_error&) {
    }
  }

  void push(f32 v) {
    if (blocks_.empty() && first_.size() < first_.capacity()) {
      first_.push_back(v);
      return;
    }
    if (at_ == end_) grow();
    *at_++ = v;
  }

  void append(std::span<const f32> values) {
    if (blocks_.empty()) {
      const std::size_t n = std::min(values.size(), first_.capacity() - first_.size());
      first_.insert(first_.end(), values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
      values = values.subspan(n);
    }
    while (!values.empty()) {
      if (at_ == end_) grow();
      const std::size_t n = std::min(values.size(), static_cast<std::size_t>(end_ - at_));
      at_ = std::copy_n(values.data(), n, at_);
      values = values.subspan(n);
    }
  }

  // Room left in the reserved array, while nothing has gone to the blocks.
  std::size_t room() const { return blocks_.empty() ? first_.capacity() - first_.size() : 0; }

  // Lengthens the reserved array by `count` values left unwritten, for
  // several threads to fill at once; count must not exceed room().
  f32* extend(std::size_t count) {
    const std::size_t at = first_.size();
    first_.resize(at + count);  // within the capacity: nothing moves, nothing is written
    return first_.data() + at;
  }

  // The first `count` values as one array. Each block is released as soon
  // as it is copied, so the peak stays near one copy of the column.
  Values take(std::size_t count) {
    Values out = std::move(first_);
    if (!blocks_.empty()) {
      out.reserve(count);
      for (auto& block : blocks_) {
        const std::size_t n = std::min(kBlock, count - out.size());
        out.insert(out.end(), block.get(), block.get() + n);
        block.reset();
      }
    }
    blocks_.clear();
    at_ = end_ = nullptr;
    return out;
  }

 private:
  void grow() {
    blocks_.push_back(std::make_unique_for_overwrite<f32[]>(kBlock));
    at_ = blocks_.back().get();
    end_ = at_ + kBlock;
  }

  Values first_;
  std::vector<std::unique_ptr<f32[]>> blocks_;
  f32* at_ = nullptr;
  f32* end_ = nullptr;
};

std::string located(std::string_view name, std::size_t line, std::size_t column,
                    std::string_view reason) {
  std::string out(name);
  out += ':';
  out += std::to_string(line);
  if (column != 0) {
    out += ':';
    out += std::to_string(column);
  }
  out += ": ";
  out += reason;
  return out;
}

std::string unlocated(std::string_view name, std::string_view reason) {
  std::string out(name);
  out += ": ";
  out += reason;
  return out;
}

}  // namespace

LineResult parse_line(std::string_view line) {
  const char* const begin = line.data();
  const char* end = begin + line.size();
  if (end != begin && end[-1] == '\r') --end;
  const char* p = skip_blanks(begin, end);
  if (p == end || *p == '#') return {};

  const Number x = parse_number(p, end);
  if (!x.end) return fault(begin, p, x.reason);
  p = x.end;

  const char* const after_x = p;
  p = skip_blanks(p, end);
  if (p != end && *p == ',') {
    p = skip_blanks(p + 1, end);
  } else if (p == after_x && p != end) {
    return fault(begin, p, "expected a blank, tab or comma after the first number");
  }
  if (p == end) return fault(begin, p, "expected a second number");

  const Number y = parse_number(p, end);
  if (!y.end)
    return fault(begin, p, y.reason == "expected a number" ? "expected a second number" : y.reason);
  p = skip_blanks(y.end, end);
  if (p != end) return fault(begin, p, "unexpected text after the second number");
  return {LineKind::pair, x.value, y.value, 0, {}};
}

namespace {

// One slice of a chunk, parsed by a worker thread into its own arrays.
struct Part {
  const char* begin = nullptr;
  const char* end = nullptr;  // just after an LF
  std::vector<f32> x;
  std::vector<f32> y;
  std::size_t lines = 0;
  bool clean = false;  // every line read; false hands the slice to the exact path
};

// The fast path of a worker: complete lines only, and it stops at the first
// line it cannot take. It keeps no line numbers; whoever finds a slice
// unclean reads it again line by line to name the fault.
void parse_part(Part& part, std::size_t max_line_bytes) {
  // The arrays grow in locals and are handed over at the end: the slices
  // sit side by side in memory, and growing them in place would have every
  // thread write to cache lines its neighbours write too.
  std::vector<f32> x = std::move(part.x);
  std::vector<f32> y = std::move(part.y);
  x.clear();
  y.clear();
  std::size_t lines = 0;
  bool clean = false;
  try {
    const char* p = part.begin;
    while (p != part.end) {
      const char* const lf =
          static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(part.end - p)));
      const auto length = static_cast<std::size_t>(lf - p);
      if (length > max_line_bytes) break;
      const LineResult r = parse_line({p, length});
      if (r.kind == LineKind::fault) break;
      if (r.kind == LineKind::pair) {
        x.push_back(r.x);
        y.push_back(r.y);
      }
      ++lines;
      p = lf + 1;
    }
    clean = p == part.end;
  } catch (const std::bad_alloc&) {
    // The exact path tries again and reports the shortage itself.
  }
  part.x = std::move(x);
  part.y = std::move(y);
  part.lines = lines;
  part.clean = clean;
}

class Reader {
 public:
  Reader(std::string_view name, const Limits& limits) : name_(name), limits_(limits) {}

  Loaded run(const ReadChunk& read, std::size_t expected_bytes) {
    try {
      if (expected_bytes != 0) {
        // "0 0" and its line end are the shortest pair line.
        const std::size_t most = std::min(expected_bytes / 4 + 1, limits_.max_points);
        xs_.reserve(most);
        ys_.reserve(most);
      }
      read_all(read);
      if (loaded_.ok() && count_ == 0) loaded_.error = unlocated(name_, "no data points");
      if (loaded_.ok()) {
        loaded_.x = xs_.take(count_);
        loaded_.y = ys_.take(count_);
      }
    } catch (const std::bad_alloc&) {
      loaded_ = Loaded{};
      loaded_.error = located(name_, line_number_, 0, "out of memory");
    }
    return std::move(loaded_);
  }

 private:
  void read_all(const ReadChunk& read) {
    const std::size_t chunk = std::max<std::size_t>(limits_.chunk_bytes, 1);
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
    std::ptrdiff_t got = read(std::span(buffers[0].get(), chunk), why);
    for (;;) {
      if (got < 0) {
        loaded_.error = unlocated(name_, "read error (" + why + ")");
        return;
      }
      const char* const begin = buffers[current].get();
      const char* const end = begin + held + static_cast<std::size_t>(got);
      if (got == 0) {
        if (held != 0) take_line({begin, held});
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
      const auto read_next = [&] {
        if (too_long) return;
        if (!buffers[other]) buffers[other] = std::make_unique_for_overwrite<char[]>(size);
        std::memcpy(buffers[other].get(), complete, tail);
        next = read(std::span(buffers[other].get() + tail, chunk), next_why);
      };
      if (!take_lines(begin, complete, read_next)) return;
      if (too_long) {
        ++line_number_;
        loaded_.error = located(name_, line_number_, 0, "line too long");
        return;
      }
      current = other;
      held = tail;
      got = next;
      why = std::move(next_why);
    }
  }

  // Complete lines [begin, end), in parallel when there are enough of them;
  // `meanwhile` runs on this thread while the others parse, or after the
  // lines when they are read here.
  template <typename Meanwhile>
  bool take_lines(const char* begin, const char* end, const Meanwhile& meanwhile) {
    const auto bytes = static_cast<std::size_t>(end - begin);
    std::size_t threads =
        limits_.threads != 0 ? limits_.threads : std::thread::hardware_concurrency();
    threads = std::clamp<std::size_t>(
        std::min(threads, bytes / std::max<std::size_t>(limits_.min_part_bytes, 1)), 1, 64);
    if (threads == 1) {
      if (!take_lines_exactly(begin, end)) return false;
      meanwhile();
      return true;
    }

    parts_.resize(threads);
    const char* at = begin;
    for (std::size_t i = 0; i < threads; ++i) {
      const char* stop = i + 1 == threads ? end : begin + bytes * (i + 1) / threads;
      if (stop < at) stop = at;
      // Every slice ends just after an LF; the last LF of the region is `end - 1`.
      if (stop != end && stop != at) {
        stop = static_cast<const char*>(
                   std::memchr(stop - 1, '\n', static_cast<std::size_t>(end - stop + 1))) +
               1;
      }
      parts_[i].begin = at;
      parts_[i].end = stop;
      at = stop;
    }
    {
      std::vector<std::jthread> workers;
      workers.reserve(threads);
      for (std::size_t i = 0; i < threads; ++i) {
        try {
          workers.emplace_back(parse_part, std::ref(parts_[i]), limits_.max_line_bytes);
        } catch (const std::system_error&) {
          parse_part(parts_[i], limits_.max_line_bytes);  // no thread to be had: do it here
        }
      }
      meanwhile();
    }  // the workers join here
    for (std::size_t i = 0; i < parts_.size();) {
      // A run of slices taken whole: clean, and within the point limit.
      std::size_t stop = i;
      std::size_t points = 0;
      std::size_t lines = 0;
      for (; stop < parts_.size(); ++stop) {
        const Part& part = parts_[stop];
        if (!part.clean || limits_.max_points - count_ - points < part.x.size()) break;
        points += part.x.size();
        lines += part.lines;
      }
      store(i, stop, points);
      count_ += points;
      line_number_ += lines;
      if (stop == parts_.size()) break;
      // The slice the fast path gave up on: line by line, to name the fault.
      if (!take_lines_exactly(parts_[stop].begin, parts_[stop].end)) return false;
      i = stop + 1;
    }
    return true;
  }

  // Adds the points of slices [first, last), `points` in all, to the columns.
  // Writing the reserved arrays is mostly first touches of fresh pages, so
  // the slices are copied in on their threads, each to its own place.
  void store(std::size_t first, std::size_t last, std::size_t points) {
    if (xs_.room() >= points && ys_.room() >= points && last - first > 1) {
      f32* const x = xs_.extend(points);
      f32* const y = ys_.extend(points);
      std::vector<std::size_t> offsets(last - first);
      std::size_t at = 0;
      for (std::size_t i = first; i < last; ++i) {
        offsets[i - first] = at;
        at += parts_[i].x.size();
      }
      run_on_threads(last - first, [&](std::size_t k) {
        const Part& part = parts_[first + k];
        std::copy(part.x.begin(), part.x.end(), x + offsets[k]);
        std::copy(part.y.begin(), part.y.end(), y + offsets[k]);
      });
      return;
    }
    for (std::size_t i = first; i < last; ++i) {
      xs_.append(parts_[i].x);
      ys_.append(parts_[i].y);
    }
  }

  // Runs work(0) ... work(n - 1), each on a thread of its own where one can
  // be had, and returns when all are done.
  template <typename Work>
  static void run_on_threads(std::size_t n, const Work& work) {
    std::vector<std::jthread> workers;
    workers.reserve(n);
    for (std::size_t i = 1; i < n; ++i) {
      try {
        workers.emplace_back([&work, i] { work(i); });
      } catch (const std::system_error&) {
        work(i);  // no thread to be had: do it here
      }
    }
    work(0);
  }  // the workers join here

  bool take_lines_exactly(const char* p, const char* end) {
    while (p != end) {
      const char* const lf =
          static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (!take_line({p, static_cast<std::size_t>(lf - p)})) return false;
      p = lf + 1;
    }
    return true;
  }

  // Handles one line; false when it ends the reading with a fault.
  bool take_line(std::string_view line) {
    ++line_number_;
    if (line.size() > limits_.max_line_bytes) {
      loaded_.error = located(name_, line_number_, 0, "line too long");
      return false;
    }
    // Columns count from the start of the line as stored, mark included.
    std::size_t mark_bytes = 0;
    if (line_number_ == 1 && line.starts_with("\xEF\xBB\xBF")) {
      line.remove_prefix(3);
      mark_bytes = 3;
    }
    const LineResult r = parse_line(line);
    if (r.kind == LineKind::skip) return true;
    if (r.kind == LineKind::fault) {
      loaded_.error = located(name_, line_number_, r.column + mark_bytes, r.reason);
      return false;
    }
    if (count_ == limits_.max_points) {
      loaded_.error =
          located(name_, line_number_, 0,
                  "too many points (at most " + std::to_string(limits_.max_points) + ")");
      return false;
    }
    xs_.push(r.x);
    ys_.push(r.y);
    ++count_;
    return true;
  }

  std::string_view name_;
  Limits limits_;
  Loaded loaded_;
  Column xs_;
  Column ys_;
  std::size_t count_ = 0;
  std::size_t line_number_ = 0;
  std::vector<Part> parts_;  // kept, so the slices reuse their arrays
};

}  // namespace

Loaded read_pairs(std::string_view name, const ReadChunk& read, const Limits& limits,
                  std::size_t expected_bytes) {
  return Reader(name, limits).run(read, expected_bytes);
}

Loaded load_file(const std::string& path, const Limits& limits) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    Loaded loaded;
    loaded.error = unlocated(path, std::string("cannot open (") + std::strerror(errno) + ")");
    return loaded;
  }
  // The reader brings its own chunk buffer; a second one inside stdio
  // would only copy every byte once more.
  std::setvbuf(file, nullptr, _IONBF, 0);
  const ReadChunk read = [file](std::span<char> buffer, std::string& why) -> std::ptrdiff_t {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
    if (got == 0 && std::ferror(file)) {
      why = std::strerror(errno);
      return -1;
    }
    return static_cast<std::ptrdiff_t>(got);
  };
  // The size of a regular file bounds the number of points; a pipe or a
  // device has none to offer.
  std::error_code ignored;
  const std::filesystem::path where(path);
  const std::size_t expected =
      std::filesystem::is_regular_file(where, ignored)
          ? static_cast<std::size_t>(std::filesystem::file_size(where, ignored))
          : 0;
  Loaded loaded = read_pairs(path, read, limits, ignored ? 0 : expected);
  std::fclose(file);
  return loaded;
}

}  // namespace xyplot
