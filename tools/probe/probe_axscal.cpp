// probe axscal: one AXSCAL call per input line. A line holds AMIN and AMAX
// as two 8-hex-digit bit patterns; the answer is AMIN AMAX TICK SMIN SMAX as
// the routine left them, bit patterns again, so no decimal rounding hides a
// difference of one unit in the last place.

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/escape.h"
#include "common/types.h"
#include "tools/probe/lines.h"
#include "tools/probe/probe.h"
#include "vorne/vorne.h"

namespace probe {
namespace {

using common::f32;
using common::u32;

// One 8-hex-digit word from `line` at `at`, skipping blanks before it.
bool hex_word(std::string_view line, std::size_t& at, u32& value) {
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  if (line.size() - at < 8) return false;
  const char* first = line.data() + at;
  const auto [end, ec] = std::from_chars(first, first + 8, value, 16);
  if (ec != std::errc() || end != first + 8) return false;
  at += 8;
  return true;
}

// Longer than any line of two bit patterns and blanks around them.
constexpr std::size_t kLongest = 200;

int axscal(const Context&) {
  Line read;
  int status = 0;
  LineRead got = LineRead::line;
  while ((got = read_line(stdin, read, kLongest)) == LineRead::line) {
    std::string& line = read.text;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t at = 0;
    u32 lo = 0;
    u32 hi = 0;
    bool ok = !read.overlong && hex_word(line, at, lo) && hex_word(line, at, hi);
    while (ok && at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (!ok || at != line.size()) {
      std::fprintf(stderr, "probe axscal: expected two 8-hex-digit bit patterns, got '%s'\n",
                   common::escaped(std::string_view(line).substr(0, 80)).c_str());
      status = 1;
      continue;
    }
    f32 AMIN = common::from_bits(lo);
    f32 AMAX = common::from_bits(hi);
    f32 TICK = 0;
    f32 SMIN = 0;
    f32 SMAX = 0;
    vorne::AXSCAL(AMIN, AMAX, TICK, SMIN, SMAX);
    std::printf("%08X %08X %08X %08X %08X\n", common::bits(AMIN), common::bits(AMAX),
                common::bits(TICK), common::bits(SMIN), common::bits(SMAX));
  }
  if (got == LineRead::failed) {
    report_read_error("axscal", read);
    return 1;
  }
  return status;
}

PROBE_COMMAND("axscal", "axscal      lines 'AMIN AMAX' as bit patterns -> AMIN AMAX TICK SMIN SMAX",
              axscal);

}  // namespace
}  // namespace probe
