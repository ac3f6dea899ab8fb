// The pair reader of xyplot on hostile files. The first byte of a fuzz
// input picks how the file arrives (the size of each read), the chunk
// size, the number of threads, a short line limit, a small point limit and
// the size the reader is told to expect; the rest is the file. Checked:
// - the chunked, threaded reader gives exactly what a plain line-by-line
//   reading of the same bytes gives: the same points bit for bit, or the
//   same message naming the same first fault;
// - every value accepted is the correctly rounded single-precision value of
//   its text, as the C library's strtof rounds it, and the text of each
//   accepted pair has the documented form.
//
// Without libFuzzer the same entry replays files: every byte of 0..63 as
// the first byte, each file's contents as the input.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/xyplot/pairs.h"

namespace {

using common::f32;

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "pairs_fuzz: %s\n", what);
    __builtin_trap();
  }
}

bool blank(char c) { return c == ' ' || c == '\t'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// [+|-] (digits [. digits*] | . digits) [(e|E) [+|-] digits]: the decimal
// forms the reader documents.
bool decimal_form(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t mantissa_digits = 0;
  while (i < s.size() && digit(s[i])) ++i, ++mantissa_digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && digit(s[i])) ++i, ++mantissa_digits;
  }
  if (mantissa_digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < s.size() && digit(s[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return i == s.size();
}

// The two numbers of an accepted pair line, found without the reader's help.
bool split_pair(std::string_view line, std::string& x, std::string& y) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::size_t i = 0;
  while (i < line.size() && blank(line[i])) ++i;
  std::size_t start = i;
  while (i < line.size() && !blank(line[i]) && line[i] != ',') ++i;
  x = std::string(line.substr(start, i - start));
  while (i < line.size() && blank(line[i])) ++i;
  if (i < line.size() && line[i] == ',') ++i;
  while (i < line.size() && blank(line[i])) ++i;
  start = i;
  while (i < line.size() && !blank(line[i]) && line[i] != ',') ++i;
  y = std::string(line.substr(start, i - start));
  while (i < line.size() && blank(line[i])) ++i;
  return i == line.size() && !x.empty() && !y.empty();
}

void check_rounding(const std::string& text, f32 value) {
  require(decimal_form(text), "an accepted number is not of the decimal form");
  // glibc's strtof rounds correctly, subnormals and underflow to zero included.
  char* end = nullptr;
  const f32 expected = std::strtof(text.c_str(), &end);
  require(end == text.c_str() + text.size(), "strtof did not take the whole number");
  require(std::bit_cast<std::uint32_t>(expected) == std::bit_cast<std::uint32_t>(value),
          "an accepted value is not the correctly rounded one");
}

std::string located(std::size_t line, std::size_t column, std::string_view reason) {
  std::string out = "f:" + std::to_string(line);
  if (column != 0) out += ":" + std::to_string(column);
  return out + ": " + std::string(reason);
}

// The file read one line at a time, the way a person reads the rules.
xyplot::Loaded reference(std::string_view input, const xyplot::Limits& limits) {
  xyplot::Loaded out;
  std::size_t number = 0;
  std::size_t points = 0;
  while (!input.empty()) {
    const std::size_t lf = input.find('\n');
    std::string_view line = input.substr(0, lf);
    input.remove_prefix(lf == std::string_view::npos ? input.size() : lf + 1);
    ++number;
    if (line.size() > limits.max_line_bytes) {
      out.error = located(number, 0, "line too long");
      break;
    }
    std::size_t mark = 0;
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) {
      line.remove_prefix(3);
      mark = 3;
    }
    const xyplot::LineResult r = xyplot::parse_line(line);
    if (r.kind == xyplot::LineKind::skip) continue;
    if (r.kind == xyplot::LineKind::fault) {
      require(r.column >= 1 && r.column <= line.size() + 1, "a fault column outside the line");
      out.error = located(number, r.column + mark, r.reason);
      break;
    }
    if (points == limits.max_points) {
      out.error =
          located(number, 0, "too many points (at most " + std::to_string(limits.max_points) + ")");
      break;
    }
    std::string x;
    std::string y;
    require(split_pair(line, x, y), "an accepted line is not two numbers");
    check_rounding(x, r.x);
    check_rounding(y, r.y);
    out.x.push_back(r.x);
    out.y.push_back(r.y);
    ++points;
  }
  if (out.ok() && points == 0) out.error = "f: no data points";
  if (!out.ok()) {
    out.x.clear();
    out.y.clear();
  }
  return out;
}

bool same_bits(const xyplot::Values& a, const xyplot::Values& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i])) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned selector = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  static constexpr std::size_t kSteps[] = {1, 3, 64, 1 << 20};
  static constexpr std::size_t kChunks[] = {1, 5, 40, 1 << 16};
  static constexpr std::size_t kThreads[] = {1, 2, 3, 8};
  xyplot::Limits limits;
  limits.chunk_bytes = kChunks[(selector >> 2) & 3u];
  limits.threads = kThreads[(selector >> 4) & 3u];
  limits.min_part_bytes = 4;
  if ((selector & 64u) != 0) limits.max_line_bytes = 12;
  if ((selector & 128u) != 0) limits.max_points = 3;
  const std::size_t step = kSteps[selector & 3u];
  // Told the true size, or none; a wrong size must read the same.
  const std::size_t expected = (selector & 1u) != 0 ? input.size() : (selector & 2u) != 0 ? 7 : 0;

  std::size_t at = 0;
  const xyplot::ReadChunk read = [&](std::span<char> buffer, std::string&) -> std::ptrdiff_t {
    const std::size_t n = std::min({step, buffer.size(), input.size() - at});
    input.copy(buffer.data(), n, at);
    at += n;
    return static_cast<std::ptrdiff_t>(n);
  };
  const xyplot::Loaded got = xyplot::read_pairs("f", read, limits, expected);
  const xyplot::Loaded want = reference(input, limits);
  if (got.error != want.error) {
    std::fprintf(stderr, "reader: '%s'\nreference: '%s'\n", got.error.c_str(), want.error.c_str());
    require(false, "the reader and the line-by-line reference disagree on the fault");
  }
  require(got.x.size() == got.y.size(), "as many X values as Y values");
  require(same_bits(got.x, want.x) && same_bits(got.y, want.y),
          "the reader and the line-by-line reference disagree on the points");
  return 0;
}
