#include "tools/xyplot/table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tools/xyplot/numbers.h"
#include "tools/xyplot/reader.h"
#include "tools/xyplot/source.h"

namespace xyplot {
namespace {

using detail::is_blank;
using detail::is_digit;
using detail::Kind;
using detail::Outcome;
using detail::Scan;
using detail::skip_blanks;

constexpr f64 kInf = std::numeric_limits<f64>::infinity();
constexpr f32 kMissing = std::numeric_limits<f32>::quiet_NaN();

constexpr std::string_view kFewer = "fewer values than the first row";
constexpr std::string_view kMore = "more values than the first row";
constexpr std::string_view kAfterNumber =
    "expected a blank, tab, comma or semicolon after the number";
constexpr std::string_view kMixed = "a comma and a semicolon in one row";
constexpr std::string_view kBlankInField = "a blank inside a value: expected a separator";
constexpr std::string_view kNotSeparator = "expected the separator the row began with";
constexpr std::string_view kTooFar = "too far from the column's first value for single precision";

constexpr bool ends_field(char c) { return is_blank(c) || c == ',' || c == ';' || c == '#'; }

constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// "NA" in any case, the other word for a missing value.
bool is_na(const char* p, const char* end) {
  return end - p >= 2 && lower(p[0]) == 'n' && lower(p[1]) == 'a' &&
         (end - p == 2 || ends_field(p[2]));
}

// A field that begins like a number: a digit, or a sign or point before one.
bool begins_like_a_number(std::string_view f) {
  std::size_t i = 0;
  if (i < f.size() && (f[i] == '+' || f[i] == '-')) ++i;
  if (i < f.size() && f[i] == '.') ++i;
  return i < f.size() && is_digit(f[i]);
}

bool is_missing_text(std::string_view f) {
  if (f.empty()) return true;
  std::string lowered;
  for (const char c : f) lowered += lower(c);
  return lowered == "na" || lowered == "nan" || lowered == "-nan" || lowered == "+nan";
}

std::string_view trimmed(std::string_view f) {
  while (!f.empty() && is_blank(f.front())) f.remove_prefix(1);
  while (!f.empty() && is_blank(f.back())) f.remove_suffix(1);
  return f;
}

// The fields of a line of names: split at commas if it has any, else at
// semicolons, else at blanks; a '#' starts a comment.
std::vector<std::string_view> split_names(std::string_view line) {
  line = line.substr(0, line.find('#'));
  line = trimmed(line);
  std::vector<std::string_view> fields;
  const char sep = line.find(',') != std::string_view::npos   ? ','
                   : line.find(';') != std::string_view::npos ? ';'
                                                              : ' ';
  if (sep == ' ') {
    std::size_t i = 0;
    while (i < line.size()) {
      const std::size_t start = i;
      while (i < line.size() && !is_blank(line[i])) ++i;
      fields.push_back(line.substr(start, i - start));
      while (i < line.size() && is_blank(line[i])) ++i;
    }
    return fields;
  }
  for (;;) {
    const std::size_t at = line.find(sep);
    fields.push_back(trimmed(line.substr(0, at)));
    if (at == std::string_view::npos) return fields;
    line.remove_prefix(at + 1);
  }
}

// Whether a line that failed as a row of data may have been meant to name
// the columns: it holds a letter that no number and no NaN or NA explains.
bool looks_named(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = lower(line[i]);
    if (c < 'a' || c > 'z' || c == 'e') continue;
    const std::string_view rest = line.substr(i);
    if (rest.starts_with("nan") || rest.starts_with("NaN") || rest.starts_with("NAN")) {
      i += 2;
      continue;
    }
    if (is_na(rest.data(), rest.data() + rest.size())) {
      ++i;
      continue;
    }
    return true;
  }
  return false;
}

// Whether a line is one of names: no field begins like a number, and one
// at least is not a missing value.
bool holds_names(const std::vector<std::string_view>& fields) {
  bool named = false;
  for (const std::string_view f : fields) {
    if (begins_like_a_number(f)) return false;
    if (!is_missing_text(f)) named = true;
  }
  return named;
}

// A line whose end is known: the end itself (a trailing CR removed).
struct Bounded {
  const char* end;
  explicit Bounded(const char* begin, const char* stop)
      : end(stop != begin && stop[-1] == '\r' ? stop - 1 : stop) {}
  bool at_end(const char* p) const { return p == end; }
  const char* after(const char*) const { return end; }
};

// A line inside a slice that ends with an LF: the line ends at the next LF,
// or at a CR just before it, so no pass is needed to find the end first.
// `end` is the end of the slice.
struct UpToLf {
  const char* end;
  bool at_end(const char* p) const { return *p == '\n' || (*p == '\r' && p[1] == '\n'); }
  const char* after(const char* p) const {
    if (*p == '\n') return p + 1;
    if (*p == '\r' && p[1] == '\n') return p + 2;
    return static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))) + 1;
  }
};

struct RowFault {
  const char* at = nullptr;
  std::string_view reason;
  std::size_t fields = 0;  // fields read before the fault
};

// The columns of a file and which of them are read. The first line that is
// not skipped fixes the number of fields and the choice; in relative mode
// the bases come from the first finite value of each column read.
class TableGrammar {
 public:
  explicit TableGrammar(const ReadOptions& options) : options_(options) {}

  bool ready() const { return laid_out_ && (!options_.relative || based_ == width_); }
  std::size_t width() const { return width_; }
  std::size_t min_row_bytes() const { return std::max<std::size_t>(fields_, 2); }

  // Reads the line at p of a slice that ends with an LF, and returns where
  // the next line begins (null on a fault).
  const char* fast_line(const char* p, const char* slice_end, f32* row, f64* min, f64* max,
                        Kind& kind) const {
    RowFault fault;
    const char* next = nullptr;
    const UpToLf line{slice_end};
    if (options_.relative) {
      thread_local std::vector<f64> wide;
      if (wide.size() < width_) wide.resize(width_);
      next = pair_shape_ ? simple_pair(p, line, wide.data()) : nullptr;
      if (next) {
        kind = Kind::row;
      } else {
        kind = scan_row<f64, false>(p, line, wide.data(), nullptr, fault, nullptr, &next);
        if (kind != Kind::row) return kind == Kind::fault ? nullptr : next;
      }
      for (std::size_t c = 0; c < width_; ++c) {
        if (!relative_value(c, wide[c], row[c], min, max)) {
          kind = Kind::fault;
          return nullptr;
        }
      }
      return next;
    }
    next = pair_shape_ ? simple_pair(p, line, row) : nullptr;
    if (next) {
      kind = Kind::row;
    } else {
      kind = scan_row<f32, false>(p, line, row, nullptr, fault, nullptr, &next);
    }
    if (kind == Kind::row) {
      for (std::size_t c = 0; c < width_; ++c) {
        const f64 v = common::wide(row[c]);
        // A NaN fails both tests and leaves the extremes as they are.
        if (v < min[c]) min[c] = v;
        if (v > max[c]) max[c] = v;
      }
    }
    return kind == Kind::fault ? nullptr : next;
  }

  Outcome exact(const char* begin, const char* end, std::vector<f32>& row, std::vector<f64>& min,
                std::vector<f64>& max) {
    bool first = false;
    if (!laid_out_) {
      const char* p = skip_blanks(begin, end);
      if (p == end || *p == '#' || (end - p == 1 && *p == '\r')) return {};
      first = true;
      std::string_view line(begin, static_cast<std::size_t>(end - begin));
      if (line.ends_with('\r')) line.remove_suffix(1);
      const std::vector<std::string_view> names = split_names(line);
      if (holds_names(names)) {
        for (const std::string_view n : names) header_.emplace_back(n);
        return lay_out(names.size());
      }
      // A row of data: count its fields as a row of data is read.
      RowFault fault;
      std::size_t fields = 0;
      if (count_fields(begin, end, fields, fault) == Kind::fault) {
        return Outcome{Kind::fault, column(begin, fault.at), explain(begin, end, fault, true)};
      }
      Outcome laid = lay_out(fields);
      if (laid.kind == Kind::fault) return laid;
    }
    row.resize(width_);
    min.resize(width_, kInf);
    max.resize(width_, -kInf);
    RowFault fault;
    Kind kind = Kind::skip;
    // Kept from line to line: this path reads every line of a small file.
    std::vector<const char*>& starts = starts_;
    starts.resize(width_);
    if (options_.relative) {
      std::vector<f64>& wide = wide_;
      wide.resize(width_);
      kind = parse_row(begin, end, wide.data(), starts.data(), fault);
      for (std::size_t c = 0; kind == Kind::row && c < width_; ++c) {
        if (!based(c) && std::isfinite(wide[c])) {
          bases_[c] = wide[c];
          based_flags_[c] = true;
          ++based_;
        }
        if (!relative_value(c, wide[c], row[c], min.data(), max.data())) {
          kind = Kind::fault;
          fault = {starts[c], kTooFar, 0};
        }
      }
    } else {
      kind = parse_row(begin, end, row.data(), starts.data(), fault);
      if (kind == Kind::row) {
        for (std::size_t c = 0; c < width_; ++c) {
          const f64 v = common::wide(row[c]);
          if (v < min[c]) min[c] = v;
          if (v > max[c]) max[c] = v;
        }
      }
    }
    if (kind != Kind::fault) return Outcome{kind};
    return Outcome{Kind::fault, column(begin, fault.at), explain(begin, end, fault, first)};
  }

  // What the caller needs to build the table.
  const std::vector<std::string>& header() const { return header_; }
  bool x_is_point_number() const { return point_numbers_; }
  // For each column of the table after the point numbers, if any: the
  // value of the row it takes and its 1-based number in the file.
  const std::vector<std::size_t>& value_of() const { return value_of_; }
  const std::vector<std::size_t>& numbers() const { return numbers_; }
  f64 base(std::size_t c) const { return bases_[c]; }

 private:
  bool based(std::size_t c) const { return based_flags_[c]; }

  static std::size_t column(const char* begin, const char* at) {
    return static_cast<std::size_t>(at - begin) + 1;
  }

  // float(value - base), with the extremes of the value; false when the
  // difference is beyond single precision.
  bool relative_value(std::size_t c, f64 v, f32& out, f64* min, f64* max) const {
    if (v < min[c]) min[c] = v;
    if (v > max[c]) max[c] = v;
    const f64 d = v - bases_[c];
    if (std::isnan(d)) {
      out = kMissing;  // a missing value, or one before the column's base is known
      return true;
    }
    out = common::store(d);
    return std::isfinite(out);
  }

  // Fixes the fields a row has and which are read, from the first line
  // (the header, or the first row of data).
  Outcome lay_out(std::size_t fields) {
    fields_ = fields;
    slot_.assign(fields, kUnread);
    std::vector<std::size_t> chosen;  // 0-based fields, X first
    if (options_.columns.empty()) {
      if (fields == 1) {
        point_numbers_ = true;
        chosen = {0};
      } else {
        chosen = {0, 1};
      }
    } else {
      for (const std::string& spec : options_.columns) {
        std::size_t field = 0;
        std::string why = choose(spec, field);
        if (!why.empty()) return Outcome{Kind::fault, 0, std::move(why), true};
        chosen.push_back(field);
      }
      point_numbers_ = chosen.size() == 1;
    }
    // Each field read once, whatever the choice repeats.
    for (const std::size_t field : chosen) {
      if (slot_[field] == kUnread) {
        slot_[field] = read_fields_.size();
        read_fields_.push_back(field);
      }
      value_of_.push_back(slot_[field]);
      numbers_.push_back(field + 1);
    }
    width_ = read_fields_.size();
    pair_shape_ = fields_ == 2 && width_ == 2;
    bases_.assign(width_, 0);
    based_flags_.assign(width_, false);
    laid_out_ = true;
    return {};
  }

  // The commonest row of all quickly: two numbers of the usual form, both
  // read, blanks or one separator between them, nothing after them. Null
  // for any other line, which scan_row then reads; a line taken here reads
  // there to the same values.
  template <typename T>
  const char* simple_pair(const char* p, const UpToLf& line, T* row) const {
    const char* const end = line.end;
    p = skip_blanks(p, end);
    T first = 0;
    T second = 0;
    const char* q = detail::quick_decimal(p, end, first);
    if (!q) return nullptr;
    const char* r = skip_blanks(q, end);
    if (*r == ',' || *r == ';') {
      r = skip_blanks(r + 1, end);
    } else if (r == q) {
      return nullptr;
    }
    q = detail::quick_decimal(r, end, second);
    if (!q) return nullptr;
    q = skip_blanks(q, end);
    if (*q == '\r') ++q;
    if (*q != '\n') return nullptr;
    row[slot_[0]] = first;
    row[slot_[1]] = second;
    return q + 1;
  }

  // The 0-based field a --columns entry names, or why it names none.
  std::string choose(const std::string& spec, std::size_t& field) const {
    const std::string_view s = trimmed(spec);
    const std::string file_has =
        "the file has " + std::to_string(fields_) + (fields_ == 1 ? " column" : " columns");
    if (!s.empty() && std::all_of(s.begin(), s.end(), is_digit)) {
      std::size_t n = 0;
      for (const char c : s)
        n = std::min<std::size_t>(n * 10 + static_cast<std::size_t>(c - '0'), 1u << 30);
      if (n == 0) return "--columns: columns are counted from 1";
      if (n > fields_) return "--columns: no column " + std::string(s) + "; " + file_has;
      field = n - 1;
      return {};
    }
    if (s.empty()) return "--columns: an empty entry; give a column number or a header name";
    if (header_.empty()) {
      return "--columns: no header line names '" + std::string(s) +
             "'; choose the columns by number (1 to " + std::to_string(fields_) + ")";
    }
    for (std::size_t i = 0; i < header_.size(); ++i) {
      if (header_[i] == s) {
        field = i;
        return {};
      }
    }
    std::string names;
    for (const std::string& h : header_) {
      if (!names.empty()) names += ", ";
      names += h.empty() ? "(empty)" : h;
    }
    return "--columns: no column named '" + std::string(s) + "'; the header names " + names;
  }

  // The reason of a fault, with what to do where there is something to do.
  std::string explain(const char* begin, const char* end, const RowFault& fault, bool first) const {
    std::string reason(fault.reason);
    if (fault.reason == kFewer || fault.reason == kMore) {
      reason = fault.reason == kFewer ? "expected " : "more than ";
      reason += std::to_string(fields_);
      reason += fields_ == 1 ? " value" : " values";
      reason += header_.empty() ? ", as in the first row" : ", one for each name of the header";
      if (fault.reason == kFewer) reason += " (found " + std::to_string(fault.fields) + ")";
      return reason;
    }
    if (fault.reason == kMixed) return reason + " (write decimal points, not commas: 1.5)";
    std::string_view line(begin, static_cast<std::size_t>(end - begin));
    if (line.ends_with('\r')) line.remove_suffix(1);
    const bool misread = fault.reason == detail::kExpectedNumber || fault.reason == kAfterNumber ||
                         fault.reason == kNotSeparator || fault.reason == kBlankInField;
    if (first && misread && looks_named(line)) {
      return reason +
             "; if this line names the columns, it must hold no number: name the columns "
             "with --columns, or comment it out with #";
    }
    if (fault.reason == detail::kExpectedNumber) {
      if (!first && holds_names(split_names(line))) {
        return "a line of names after the first row: comment it out with #";
      }
    }
    return reason;
  }

  static constexpr std::size_t kUnread = std::numeric_limits<std::size_t>::max();

  // Counts the fields of a first row of data, reading none of them.
  Kind count_fields(const char* begin, const char* end, std::size_t& fields,
                    RowFault& fault) const {
    return scan_row<f32, true>(begin, Bounded(begin, end), nullptr, nullptr, fault, &fields,
                               nullptr);
  }

  template <typename T>
  Kind parse_row(const char* begin, const char* end, T* row, const char** starts,
                 RowFault& fault) const {
    return scan_row<T, false>(begin, Bounded(begin, end), row, starts, fault, nullptr, nullptr);
  }

  // One row of data into `row` (T: f32, or f64 in relative mode), and where
  // each value began into `starts` unless it is null. With Counting, no
  // field is read and any number of fields is taken.
  // One row of data into `row` (T: f32, or f64 in relative mode), and where
  // each value began into `starts` unless it is null. With Counting, no
  // field is read and any number of fields is taken. `line` tells where the
  // line ends; on a row or a skipped line, `next` (unless null) is set to
  // the start of the next line.
  template <typename T, bool Counting, typename Line>
  Kind scan_row(const char* begin, const Line line, T* row, const char** starts, RowFault& fault,
                std::size_t* counted, const char** next) const {
    const char* const end = line.end;
    const char* p = skip_blanks(begin, end);
    if (line.at_end(p) || *p == '#') {
      if (next) *next = line.after(p);
      return Kind::skip;
    }
    char sep = 0;  // 0 until the row shows it: ' ', ',' or ';'
    for (std::size_t i = 0;; ++i) {
      const char* q = p;  // just after the field's text
      if (line.at_end(p) || ends_field(*p)) {
        // Empty: only between, before or after commas or semicolons, since
        // blanks never stand for a field.
        if (!Counting && slot_[i] != kUnread) {
          row[slot_[i]] = static_cast<T>(kMissing);
          if (starts) starts[slot_[i]] = p;
        }
      } else if (!Counting && slot_[i] != kUnread) {
        const detail::Scanned<T> n = detail::scan_number<T>(p, end);
        if (n.kind == Scan::fault) {
          // "NA", in any case, is the other word for a missing value.
          if (line.at_end(p + 1) || lower(p[0]) != 'n' || lower(p[1]) != 'a' ||
              !(line.at_end(p + 2) || ends_field(p[2]))) {
            fault = {p, n.reason, i};
            return Kind::fault;
          }
          q = p + 2;
          row[slot_[i]] = static_cast<T>(kMissing);
        } else {
          q = n.end;
          row[slot_[i]] = n.kind == Scan::nan ? static_cast<T>(kMissing) : n.value;
        }
        if (starts) starts[slot_[i]] = p;
      } else {
        while (!line.at_end(q) && !ends_field(*q)) ++q;
      }
      const char* const r = skip_blanks(q, end);
      const bool last = Counting ? false : i + 1 == fields_;
      if (line.at_end(r) || *r == '#') {
        if (Counting) {
          *counted = i + 1;
          return Kind::row;
        }
        if (last) {
          if (next) *next = line.after(r);
          return Kind::row;
        }
        fault = {r, kFewer, i + 1};
        return Kind::fault;
      }
      if (*r == ',' || *r == ';') {
        if (sep == ' ' || (sep != 0 && sep != *r)) {
          fault = {r, sep == ' ' ? kNotSeparator : kMixed, i + 1};
          return Kind::fault;
        }
        if (last) {
          fault = {r, kMore, i + 1};
          return Kind::fault;
        }
        sep = *r;
        p = skip_blanks(r + 1, end);
        continue;
      }
      if (r == q) {
        fault = {q, kAfterNumber, i + 1};
        return Kind::fault;
      }
      if (last) {
        fault = {r, kMore, i + 1};
        return Kind::fault;
      }
      if (sep == 0) {
        sep = ' ';
      } else if (sep != ' ') {
        fault = {r, kBlankInField, i + 1};
        return Kind::fault;
      }
      p = r;
    }
  }

  const ReadOptions& options_;
  bool laid_out_ = false;
  std::size_t fields_ = 0;
  std::vector<std::size_t> slot_;         // per field: its value in a row, or kUnread
  std::vector<std::size_t> read_fields_;  // per value: its field
  std::vector<std::size_t> value_of_;
  std::vector<std::size_t> numbers_;
  bool point_numbers_ = false;
  std::size_t width_ = 0;
  std::vector<std::string> header_;
  std::vector<f64> bases_;
  std::vector<bool> based_flags_;
  std::size_t based_ = 0;
  bool pair_shape_ = false;          // rows of two fields, both read
  std::vector<const char*> starts_;  // scratch of the exact path
  std::vector<f64> wide_;
};

}  // namespace

namespace {

Table table_from(std::string_view name, const detail::Source& source, const ReadOptions& options) {
  TableGrammar grammar(options);
  detail::Collected got = detail::Reader<TableGrammar>(name, grammar, options.limits).run(source);
  Table table;
  table.header = grammar.header();
  table.error = std::move(got.error);
  if (!table.ok()) return table;
  table.x_is_point_number = grammar.x_is_point_number();
  if (table.x_is_point_number) {
    Column points;
    points.values.resize(got.rows);
    // The numbers from 1, stored as any value is; relative to the first.
    const f64 base = options.relative ? 1.0 : 0.0;
    for (std::size_t i = 0; i < got.rows; ++i) {
      points.values[i] = common::store(static_cast<f64>(i + 1) - base);
    }
    points.base = base;
    points.min = 1;
    points.max = static_cast<f64>(got.rows);
    table.columns.push_back(std::move(points));
  }
  // A column chosen twice gets a copy; the last use of each takes the array.
  const std::vector<std::size_t>& value_of = grammar.value_of();
  std::vector<std::size_t> last_use(got.columns.size(), 0);
  for (std::size_t k = 0; k < value_of.size(); ++k) last_use[value_of[k]] = k;
  for (std::size_t k = 0; k < value_of.size(); ++k) {
    const std::size_t v = value_of[k];
    Column column;
    column.number = grammar.numbers()[k];
    if (column.number <= table.header.size()) column.name = table.header[column.number - 1];
    column.values = last_use[v] == k ? std::move(got.columns[v]) : got.columns[v];
    column.base = options.relative ? grammar.base(v) : 0;
    column.min = got.min[v];
    column.max = got.max[v];
    table.columns.push_back(std::move(column));
  }
  return table;
}

}  // namespace

Table read_table(std::string_view name, const ReadChunk& read, const ReadOptions& options,
                 std::size_t expected_bytes) {
  return table_from(name, {&read, expected_bytes, nullptr}, options);
}

Table load_table(const std::string& path, const ReadOptions& options) {
  const detail::Opened opened = detail::open_input(path, true);
  if (!opened.error.empty()) {
    Table table;
    table.error = opened.error;
    return table;
  }
  return table_from(path == "-" ? "standard input" : path, detail::source_of(opened), options);
}

}  // namespace xyplot
