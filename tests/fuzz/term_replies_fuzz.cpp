// The scanner of the terminal's replies on hostile bytes: whatever the
// terminal (or the user typing meanwhile) sends while the start-up question
// waits, and the late reply the first console reads filter. The first byte
// of a fuzz input picks how the bytes are cut into reads; the rest is what
// arrives. Checked:
// - the result does not depend on how the bytes are cut;
// - it equals a plain reference that takes, at each escape, the longest
//   "ESC [ ? digits-and-semicolons c|S" shorter than 64 bytes as a reply,
//   and passes every other byte through as typed;
// - typed bytes are the input with the replies taken out, in order.
//
// Without libFuzzer the same entry replays files: every byte of 0..63 as
// the first byte, each file's contents as the input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/present/term_detect.h"

namespace {

using platform::present::Replies;

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "term_replies_fuzz: %s\n", what);
    __builtin_trap();
  }
}

// A parameter as the scanner reads it: a decimal number that fits an int,
// else -1 (empty or too long means nothing).
int parameter(std::string_view digits) {
  if (digits.empty()) return -1;
  long long value = 0;
  for (const char c : digits) {
    value = value * 10 + (c - '0');
    if (value > 2147483647) return -1;
  }
  return static_cast<int>(value);
}

std::vector<int> parameters(std::string_view body) {
  std::vector<int> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= body.size(); ++i) {
    if (i == body.size() || body[i] == ';') {
      out.push_back(parameter(body.substr(start, i - start)));
      start = i + 1;
    }
  }
  return out;
}

struct Reference {
  Replies replies;
  std::string removed;  // the bytes of the replies, in order
};

Reference reference(std::string_view in) {
  Reference out;
  Replies& r = out.replies;
  const auto parameter_byte = [](char c) { return (c >= '0' && c <= '9') || c == ';'; };
  std::size_t i = 0;
  while (i < in.size()) {
    const std::string_view rest = in.substr(i);
    std::size_t k = 3;
    bool reply = false;
    if (rest[0] == '\x1b') {
      if (rest.size() < 3) {
        // The start of a reply that never ended was never typed: dropped.
        if (std::string_view("\x1b[?").starts_with(rest)) break;
      } else if (rest.substr(1, 2) == "[?") {
        while (k < rest.size() && k < 64 && parameter_byte(rest[k])) ++k;
        if (k < 64 && k >= rest.size()) break;
        reply = k < 64 && (rest[k] == 'c' || rest[k] == 'S');
      }
    }
    if (!reply) {
      r.typed += in[i++];
      continue;
    }
    const std::vector<int> p = parameters(rest.substr(3, k - 3));
    if (rest[k] == 'c') {
      r.device_attributes = true;
      for (std::size_t n = 1; n < p.size(); ++n)
        if (p[n] == 4) r.sixel = true;
    } else if (p.size() >= 4 && p[0] == 2 && p[1] == 0 && p[2] > 0 && p[3] > 0) {
      r.graphics_width_px = p[2];
      r.graphics_height_px = p[3];
    }
    out.removed.append(rest.substr(0, k + 1));
    i += k + 1;
  }
  return out;
}

bool same(const Replies& a, const Replies& b) {
  return a.device_attributes == b.device_attributes && a.sixel == b.sixel &&
         a.graphics_width_px == b.graphics_width_px &&
         a.graphics_height_px == b.graphics_height_px && a.typed == b.typed &&
         a.pending == b.pending;
}

// Is `part` a subsequence of `whole`?
bool subsequence(std::string_view part, std::string_view whole) {
  std::size_t at = 0;
  for (const char c : whole)
    if (at < part.size() && part[at] == c) ++at;
  return at == part.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned selector = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  Replies whole;
  platform::present::scan_replies(whole, input);
  platform::present::finish_replies(whole);

  // Cut into reads of 1 to 64 bytes, the lengths following the selector
  // and the bytes themselves so every cut point gets tried.
  Replies cut;
  std::size_t at = 0;
  unsigned state = selector + 1;
  while (at < input.size()) {
    state = state * 1103515245u + 12345u;
    const std::size_t n =
        std::min<std::size_t>(input.size() - at, 1 + (state >> 16) % (selector % 64 + 1));
    platform::present::scan_replies(cut, input.substr(at, n));
    require(cut.pending.size() < 64, "an unfinished reply held beyond the longest reply");
    at += n;
  }
  platform::present::finish_replies(cut);
  require(same(whole, cut), "the replies depend on how the bytes were cut");

  const Reference want = reference(input);
  require(same(whole, want.replies), "the scanner and the reference disagree");
  require(subsequence(whole.typed, input), "typed bytes are not taken from the input in order");
  require(whole.typed.size() + want.removed.size() <= input.size(),
          "more bytes typed and taken than arrived");
  return 0;
}
