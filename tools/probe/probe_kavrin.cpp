// probe kavrin [wabrin|wabrin1]: each input line is a single-precision value
// as 8 hex digits (its bit pattern); each output line is the text one KAVRIN
// call writes for it. A line that is not 8 hex digits is reported on the
// standard error output and skipped, and the exit status is then 1.

#include <cstdio>
#include <string>
#include <string_view>

#include "common/escape.h"
#include "kavrin/kavrin.h"
#include "tools/probe/lines.h"
#include "tools/probe/probe.h"
#include "video/bios.h"
#include "video/text_bios.h"
#include "video/video.h"

namespace {

using common::u32;
using video::Cursor;
using video::u8;

// A longer line is read to its end and reported as overlong.
constexpr std::size_t kLongest = 64;

bool parse_bits(std::string_view s, u32& out) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  if (s.size() != 8) return false;
  u32 v = 0;
  for (const char c : s) {
    u32 digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<u32>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<u32>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<u32>(c - 'A' + 10);
    } else {
      return false;
    }
    v = v << 4 | digit;
  }
  out = v;
  return true;
}

int probe_kavrin(const probe::Context& context) {
  kavrin::Profile profile = context.profile->number;
  if (!context.args.empty()) {
    const std::string_view build = context.args[0];
    if (build == "wabrin") {
      profile = demo::kWabrin.number;
    } else if (build == "wabrin1") {
      profile = demo::kWabrin1.number;
    } else {
      std::fprintf(stderr, "probe kavrin: unknown build '%s' (wabrin or wabrin1)\n",
                   common::escaped(build).c_str());
      return 2;
    }
    if (context.args.size() > 1) {
      std::fputs("probe kavrin: one argument at most (wabrin or wabrin1)\n", stderr);
      return 2;
    }
  }

  video::TextBios bios;
  video::Video video(bios);
  kavrin::Kavrin writer(profile, video);
  int status = 0;
  probe::Line line;
  probe::LineRead got = probe::LineRead::line;
  for (long number = 1; (got = probe::read_line(stdin, line, kLongest)) == probe::LineRead::line;
       ++number) {
    u32 pattern = 0;
    if (line.overlong || !parse_bits(line.text, pattern)) {
      std::fprintf(stderr, "probe kavrin: line %ld: expected 8 hex digits (a bit pattern)\n",
                   number);
      status = 1;
      continue;
    }
    video.SETCUR(0, 0);
    writer.KAVRIN(common::from_bits(pattern));
    const std::string text = bios.take();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  }
  if (got == probe::LineRead::failed) {
    probe::report_read_error("kavrin", line);
    return 1;
  }
  return status;
}

}  // namespace

PROBE_COMMAND("kavrin",
              "kavrin [wabrin|wabrin1]\n              lines of 8 hex digits (bit patterns) -> the "
              "text KAVRIN writes",
              probe_kavrin);
