// probe drline: each input line holds four decimal 32-bit integers
// X1 Y1 X2 Y2; each output line lists the dots of one DRLINE call in drawing
// order as x,y pairs separated by single blanks.
// probe wrint: each input line holds a value and a flag, decimal 32-bit
// integers; each output line is the text one WRINT call writes (the value's
// low 16 bits, unsigned).
// A line that does not hold exactly the expected integers is reported on the
// standard error output and skipped, and the exit status is then 1.

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tools/probe/lines.h"
#include "tools/probe/probe.h"
#include "video/bios.h"
#include "video/video.h"

namespace {

using video::Cursor;
using video::i32;
using video::u8;

// Keeps the dots and the characters written, and the cursor.
class ProbeBios final : public video::Bios {
 public:
  void set_mode(u8 /*mode*/) override {}
  void write_dots(std::span<const video::Dot> batch) override {
    dots.insert(dots.end(), batch.begin(), batch.end());
  }
  void set_cursor(u8 row, u8 column) override { cursor_ = {row, column}; }
  Cursor read_cursor() override { return cursor_; }
  void write_char(u8 code, u8 /*attribute*/) override { text.push_back(static_cast<char>(code)); }
  // WRINT starts at column 0 and writes at most five digits: no line break.
  void dos_output(u8 /*code*/) override {}

  std::vector<video::Dot> dots;
  std::string text;

 private:
  Cursor cursor_{0, 0};
};

// A longer line is consumed to its end and skipped.
constexpr std::size_t kLongest = 200;

// Exactly `count` decimal integers that each fit in 32 bits, separated by
// blanks or tabs; a trailing CR is allowed.
bool parse_integers(std::string_view s, std::size_t count, std::vector<i32>& out) {
  out.clear();
  if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
  std::size_t at = 0;
  while (true) {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
    if (at == s.size()) break;
    // from_chars takes '-' but not '+'; "+-1" is not a number.
    if (s[at] == '+' && at + 1 < s.size() && s[at + 1] != '-') ++at;
    i32 v = 0;
    const auto [end, ec] = std::from_chars(s.data() + at, s.data() + s.size(), v);
    if (ec != std::errc() || end == s.data() + at) return false;
    at = static_cast<std::size_t>(end - s.data());
    if (at < s.size() && s[at] != ' ' && s[at] != '\t') return false;
    out.push_back(v);
  }
  return out.size() == count;
}

void complain(int line_number, std::string_view what) {
  std::fprintf(stderr, "probe: line %d: %.*s\n", line_number, static_cast<int>(what.size()),
               what.data());
}

template <typename Each>
int for_each_line(const char* command, std::size_t count, std::string_view expected, Each each) {
  probe::Line line;
  std::vector<i32> values;
  int status = 0;
  probe::LineRead got = probe::LineRead::line;
  for (int number = 1; (got = probe::read_line(stdin, line, kLongest)) == probe::LineRead::line;
       ++number) {
    if (line.overlong) {
      complain(number, "longer than 200 bytes, skipped");
      status = 1;
    } else if (!parse_integers(line.text, count, values)) {
      complain(number, expected);
      status = 1;
    } else {
      each(values);
    }
  }
  if (got == probe::LineRead::failed) {
    probe::report_read_error(command, line);
    return 1;
  }
  return status;
}

int drline(const probe::Context& /*context*/) {
  return for_each_line("drline", 4, "expected four decimal 32-bit integers X1 Y1 X2 Y2",
                       [](const std::vector<i32>& v) {
                         ProbeBios bios;
                         video::Video video(bios);
                         video.DRLINE(v[0], v[1], v[2], v[3]);
                         std::string out;
                         for (const video::Dot& d : bios.dots) {
                           if (!out.empty()) out.push_back(' ');
                           out += std::to_string(d.x) + "," + std::to_string(d.y);
                         }
                         out.push_back('\n');
                         std::fwrite(out.data(), 1, out.size(), stdout);
                       });
}

int wrint(const probe::Context& /*context*/) {
  return for_each_line("wrint", 2, "expected two decimal 32-bit integers: value and flag",
                       [](const std::vector<i32>& v) {
                         ProbeBios bios;
                         video::Video video(bios);
                         const auto flag = static_cast<video::KeepZeros>(v[1]);
                         video.WRINT(v[0], flag);
                         bios.text.push_back('\n');
                         std::fwrite(bios.text.data(), 1, bios.text.size(), stdout);
                       });
}

PROBE_COMMAND("drline", "drline      lines 'X1 Y1 X2 Y2' -> the dots of one DRLINE call, x,y ...",
              drline);
PROBE_COMMAND("wrint", "wrint       lines 'VALUE FLAG' -> the characters one WRINT call writes",
              wrint);

}  // namespace
