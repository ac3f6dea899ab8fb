#include "tools/xyplot/pairs.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>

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

// Fixed blocks, so reading never moves what it has read: growing one vector
// by doubling would hold the old and the new copy at once.
class Column {
 public:
  static constexpr std::size_t kBlock = std::size_t{1} << 18;  // 1 MiB of floats

  void push(f32 v) {
    if (at_ == end_) grow();
    *at_++ = v;
  }

  // The first `count` values as one array. Each block is released as soon
  // as it is copied, so the peak stays near one copy of the column.
  std::vector<f32> take(std::size_t count) {
    std::vector<f32> out;
    out.reserve(count);
    for (auto& block : blocks_) {
      const std::size_t n = std::min(kBlock, count - out.size());
      out.insert(out.end(), block.get(), block.get() + n);
      block.reset();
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

Loaded read_pairs(std::string_view name, const ReadChunk& read, const Limits& limits) {
  Loaded loaded;
  Column xs;
  Column ys;
  std::size_t count = 0;
  std::size_t line_number = 0;
  try {
    const std::size_t chunk = std::max<std::size_t>(limits.chunk_bytes, 1);
    // Room for one unfinished line carried over plus one fresh chunk.
    std::vector<char> buffer(limits.max_line_bytes + 1 + chunk);
    std::size_t held = 0;  // bytes of an unfinished line at the front
    bool at_end = false;

    // Handles one line; false when it ends the reading with a fault.
    const auto take_line = [&](std::string_view line) {
      ++line_number;
      if (line.size() > limits.max_line_bytes) {
        loaded.error = located(name, line_number, 0, "line too long");
        return false;
      }
      // Columns count from the start of the line as stored, mark included.
      std::size_t mark_bytes = 0;
      if (line_number == 1 && line.starts_with("\xEF\xBB\xBF")) {
        line.remove_prefix(3);
        mark_bytes = 3;
      }
      const LineResult r = parse_line(line);
      if (r.kind == LineKind::skip) return true;
      if (r.kind == LineKind::fault) {
        loaded.error = located(name, line_number, r.column + mark_bytes, r.reason);
        return false;
      }
      if (count == limits.max_points) {
        loaded.error =
            located(name, line_number, 0,
                    "too many points (at most " + std::to_string(limits.max_points) + ")");
        return false;
      }
      xs.push(r.x);
      ys.push(r.y);
      ++count;
      return true;
    };

    while (!at_end) {
      std::string why;
      const std::ptrdiff_t got = read(std::span(buffer).subspan(held, chunk), why);
      if (got < 0) {
        loaded.error = unlocated(name, "read error (" + why + ")");
        break;
      }
      at_end = got == 0;
      const char* p = buffer.data();
      const char* const end = p + held + static_cast<std::size_t>(got);
      bool failed = false;
      while (const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
        const char* const lf = static_cast<const char*>(found);
        if (!take_line({p, static_cast<std::size_t>(lf - p)})) {
          failed = true;
          break;
        }
        p = lf + 1;
      }
      if (failed) break;
      held = static_cast<std::size_t>(end - p);
      if (at_end) {
        if (held != 0 && !take_line({p, held})) break;
      } else if (held > limits.max_line_bytes) {
        ++line_number;
        loaded.error = located(name, line_number, 0, "line too long");
        break;
      } else {
        std::memmove(buffer.data(), p, held);
      }
    }
    if (loaded.ok() && count == 0) loaded.error = unlocated(name, "no data points");
    if (loaded.ok()) {
      loaded.x = xs.take(count);
      loaded.y = ys.take(count);
    }
  } catch (const std::bad_alloc&) {
    loaded = Loaded{};
    loaded.error = located(name, line_number, 0, "out of memory");
  }
  return loaded;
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
  Loaded loaded = read_pairs(path, read, limits);
  std::fclose(file);
  return loaded;
}

}  // namespace xyplot
