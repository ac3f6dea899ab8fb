/*
 * Turns lines of text into pairs of floats and lets the shared streaming reader drive that.
 * parse_line holds the whole syntax; PairGrammar wraps it in the shape Reader expects, so the
 * parallel path and the line-by-line path accept the same lines. read_pairs and load_file both
 * hand their source to pairs_from, which runs the reader and moves the two finished columns out.
 */
#include "tools/xyplot/pairs.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "tools/xyplot/numbers.h"
#include "tools/xyplot/reader.h"
#include "tools/xyplot/source.h"

namespace xyplot {
namespace {

using detail::Kind;
using detail::Outcome;
using detail::Scan;
using detail::skip_blanks;

detail::Scanned<f32> pair_number(const char* p, const char* end) {
  detail::Scanned<f32> n = detail::scan_number<f32>(p, end);
  // A pair file has no missing values.
  if (n.kind == Scan::nan) return {Scan::fault, nullptr, 0, detail::kNotFinite};
  return n;
}

// `at` is the first byte that could not be taken: for "1 x" it lies two bytes past begin, so the
// column is 3.
LineResult fault(const char* begin, const char* at, std::string_view reason) {
  return {LineKind::fault, 0, 0, static_cast<std::size_t>(at - begin) + 1, reason};
}

// Two values a row, every row the same: ready from the first line.
class PairGrammar {
 public:
  bool ready() const { return true; }
  std::size_t width() const { return 2; }
  std::size_t min_row_bytes() const { return 4; }  // "0 0" and its line end

  const char* fast_line(const char* p, const char* slice_end, f32* row, f64* min, f64* max,
                        Kind& kind) const {
    // The slice must end with an LF: the search then cannot come back null, and the length and the
    // next line's address both rest on it.
    const char* const lf =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(slice_end - p)));
    kind = fast(p, lf, row, min, max);
    return kind == Kind::fault ? nullptr : lf + 1;
  }

  Kind fast(const char* begin, const char* end, f32* row, f64* min, f64* max) const {
    const LineResult r = parse_line({begin, static_cast<std::size_t>(end - begin)});
    if (r.kind == LineKind::pair) {
      // A pair file is handed over without its extremes.
      (void)min;
      (void)max;
      row[0] = r.x;
      row[1] = r.y;
      return Kind::row;
    }
    return r.kind == LineKind::skip ? Kind::skip : Kind::fault;
  }

  Outcome exact(const char* begin, const char* end, std::vector<f32>& row, std::vector<f64>& min,
                std::vector<f64>& max) const {
    const LineResult r = parse_line({begin, static_cast<std::size_t>(end - begin)});
    if (r.kind == LineKind::fault) return Outcome{Kind::fault, r.column, std::string(r.reason)};
    if (r.kind == LineKind::skip) return {};
    row.resize(2);
    min.resize(2, HUGE_VAL);
    max.resize(2, -HUGE_VAL);
    fast(begin, end, row.data(), min.data(), max.data());
    return Outcome{Kind::row};
  }
};

}  // namespace

LineResult parse_line(std::string_view line) {
  const char* const begin = line.data();
  const char* end = begin + line.size();
  if (end != begin && end[-1] == '\r') --end;
  const char* p = skip_blanks(begin, end);
  if (p == end || *p == '#') return {};

  const detail::Scanned<f32> x = pair_number(p, end);
  // A null end marks the fault here: scan_number and pair_number leave it null for a fault and set
  // it for a number.
  if (!x.end) return fault(begin, p, x.reason);
  p = x.end;

  // Where x stopped tells "1 2" from "1-2": in the second no blank was passed and no comma
  // follows, so the fault is at column 2. The comma is tested first, which lets "1,2" through.
  const char* const after_x = p;
  p = skip_blanks(p, end);
  if (p != end && *p == ',') {
    p = skip_blanks(p + 1, end);
  } else if (p == after_x && p != end) {
    return fault(begin, p, "expected a blank, tab or comma after the first number");
  }
  if (p == end) return fault(begin, p, "expected a second number");

  const detail::Scanned<f32> y = pair_number(p, end);
  if (!y.end) {
    // For "1,,2" the scan fails at the second comma, column 3, and the general reason is narrowed
    // to name the second number; range and NaN reasons pass unchanged.
    return fault(begin, p,
                 y.reason == detail::kExpectedNumber ? "expected a second number" : y.reason);
  }
  p = skip_blanks(y.end, end);
  if (p != end) return fault(begin, p, "unexpected text after the second number");
  return {LineKind::pair, x.value, y.value, 0, {}};
}

namespace {

Loaded pairs_from(std::string_view name, const detail::Source& source, const Limits& limits) {
  PairGrammar grammar;
  detail::Collected got = detail::Reader<PairGrammar>(name, grammar, limits).run(source);
  Loaded loaded;
  loaded.error = std::move(got.error);
  // Success implies that both columns exist: the grammar's width is 2 from the start, and an input
  // without a pair is already an error.
  if (loaded.ok()) {
    loaded.x = std::move(got.columns[0]);
    loaded.y = std::move(got.columns[1]);
  }
  return loaded;
}

}  // namespace

Loaded read_pairs(std::string_view name, const ReadChunk& read, const Limits& limits,
                  std::size_t expected_bytes) {
  return pairs_from(name, {&read, expected_bytes, nullptr}, limits);
}

Loaded load_file(const std::string& path, const Limits& limits) {
  Loaded loaded;
  const detail::Opened opened = detail::open_input(path, false);
  if (!opened.error.empty()) {
    loaded.error = opened.error;
    return loaded;
  }
  return pairs_from(path, detail::source_of(opened), limits);
}

}  // namespace xyplot
