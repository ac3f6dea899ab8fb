// Console reads on hostile input. The first byte of a fuzz input picks the
// statement (list-directed read of one or three reals, the (5F13.6) read,
// an (A16) read, an (A1) read), the build's console behaviour, the two
// terminal facts and whether a pause comes first; the rest is standard
// input. Statements repeat until the input is used up, which always ends
// with a fatal report. Checked: only the fatal ending leaves a statement,
// the report is exactly the report of that error, and no bare LF is ever
// written to the console.
//
// Without libFuzzer the same entry replays files: every byte of 0..63 as
// the first byte, each file's contents as the input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/fatal.h"
#include "console/console.h"
#include "demo/profiles.h"
#include "tests/support/scripted_host.h"

namespace {

using common::f32;
using common::here;

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "console_read_fuzz: %s\n", what);
    __builtin_trap();
  }
}

void run_case(unsigned selector, std::string_view input) {
  const console::Profile profile =
      (selector & 4u) != 0 ? demo::kWabrin1.console : demo::kWabrin.console;
  test_support::ScriptedHost host({},
                                  {.input = (selector & 8u) != 0, .output = (selector & 16u) != 0});
  host.feed(input);
  console::Console console(profile, host);
  const console::FormatItem reals[] = {console::RealField{.repeat = 5, .width = 13, .decimals = 6}};
  const console::FormatItem text[] = {console::CharField{16}};
  const console::FormatItem one[] = {console::RecordEnd{}, console::CharField{}};
  bool ended = false;
  // Every statement takes at least one byte or ends the program, so the
  // loop ends; the bound only guards against a fault in that reasoning.
  for (std::size_t round = 0; round <= input.size() + 2; ++round) {
    try {
      console.write_line(" PROMPT");
      if ((selector & 32u) != 0) console.pause(" ");
      f32 x[4] = {1, 1, 1, 1};
      std::string var(16, '?');
      std::string ch(1, '?');
      switch (selector & 3u) {
        case 0: {
          f32* vars[] = {&x[0]};
          console.read_list(vars, here("fuzz"));
          break;
        }
        case 1: {
          f32* vars[] = {&x[0], &x[1], &x[2]};
          console.read_list(vars, here("fuzz"));
          break;
        }
        case 2: {
          const console::Target vars[] = {&x[0], &x[1], &x[2], &x[3]};
          console.read_formatted(reals, vars, here("fuzz"));
          break;
        }
        default: {
          const console::Target vars[] = {std::span<char>(var)};
          console.read_formatted(text, vars, here("fuzz"));
          const console::Target chars[] = {std::span<char>(ch)};
          console.read_formatted(one, chars, here("fuzz"));
          break;
        }
      }
    } catch (const common::FatalError& e) {
      const std::string before = host.error();
      require(console.end_with(e) == 1, "exit status");
      require(host.error().substr(before.size()) == common::fatal_report(e), "report bytes");
      ended = true;
      break;
    }
  }
  require(ended, "input used up without end of input");
  const std::string& out = host.output();
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\n') require(i > 0 && out[i - 1] == '\r', "bare LF on the console");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  run_case(data[0], std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  return 0;
}
