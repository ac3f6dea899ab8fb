// probe listread | fread | aread N | dialogue | pause: one console read (or
// the pause) on the real standard streams, with the console behaviour of the
// selected build. A read that fails ends with the fatal report, module
// "probe", and exit status 1, exactly as the programs end.
//
//   listread   one list-directed read of a real that starts as 1.0; prints
//              its bit pattern as 8 lower-case hex digits and a newline
//   fread      one read (5F13.6) into four reals that start as 0.0; prints
//              the four bit patterns separated by blanks
//   aread N    one read (A) into a text of N characters; prints [text]
//   dialogue   writes the record " X = ", reads a real list-directed and
//              writes the record " X IS " and its bit pattern
//   pause      the pause with the one-blank message

#include <charconv>
#include <cstdio>
#include <string>

#include "console/console.h"
#include "platform/host/posix_host.h"
#include "tools/probe/lines.h"
#include "tools/probe/probe.h"

namespace {

using common::f32;
using common::here;

constexpr std::string_view kModule = "probe";

std::string hex(f32 x) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(common::bits(x)));
  return buf;
}

// Runs `body` on a console over the real streams; a fatal ending is
// reported by the console, anything else the body prints comes after the
// console's own output.
template <typename Body>
int with_console(const probe::Context& context, Body&& body) {
  platform::PosixHost host;
  console::Console console(context.profile->console, host);
  std::string printed;
  try {
    printed = body(console);
  } catch (const common::FatalError& e) {
    // Ends as the programs end: the report and status 1, nothing added.
    probe::note_fixed_ending();
    return console.end_with(e);
  }
  console.finish();
  host.write(console::Stream::output, printed);
  host.flush();
  probe::note_output_error(host.output_error());
  return 0;
}

int no_arguments(const probe::Context& context, const char* command) {
  if (context.args.empty()) return 0;
  std::fprintf(stderr, "probe %s: takes no arguments\n", command);
  return 2;
}

int listread(const probe::Context& context) {
  if (const int rc = no_arguments(context, "listread")) return rc;
  return with_console(context, [](console::Console& console) {
    f32 x = 1.0f;
    f32* vars[] = {&x};
    console.read_list(vars, here(kModule));
    return hex(x) + "\n";
  });
}

int fread(const probe::Context& context) {
  if (const int rc = no_arguments(context, "fread")) return rc;
  return with_console(context, [](console::Console& console) {
    f32 x[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const console::FormatItem format[] = {
        console::RealField{.repeat = 5, .width = 13, .decimals = 6}};
    const console::Target vars[] = {&x[0], &x[1], &x[2], &x[3]};
    console.read_formatted(format, vars, here(kModule));
    return hex(x[0]) + " " + hex(x[1]) + " " + hex(x[2]) + " " + hex(x[3]) + "\n";
  });
}

// Texts of the system are at most 24 characters; this leaves ample room
// while keeping a mistyped argument from asking for gigabytes.
constexpr int kLongestText = 4096;

int aread(const probe::Context& context) {
  int length = 0;
  if (context.args.size() == 1) {
    const std::string_view arg = context.args[0];
    const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), length);
    if (ec != std::errc{} || end != arg.data() + arg.size()) length = 0;
  }
  if (length < 1 || length > kLongestText) {
    std::fprintf(stderr, "probe aread: N must be a whole number from 1 to %d\n", kLongestText);
    return 2;
  }
  return with_console(context, [length](console::Console& console) {
    std::string text(static_cast<std::size_t>(length), ' ');
    const console::FormatItem format[] = {console::CharField{}};
    const console::Target vars[] = {std::span<char>(text)};
    console.read_formatted(format, vars, here(kModule));
    return "[" + text + "]\n";
  });
}

int dialogue(const probe::Context& context) {
  if (const int rc = no_arguments(context, "dialogue")) return rc;
  return with_console(context, [](console::Console& console) {
    console.write_line(" X = ");
    f32 x = 1.0f;
    f32* vars[] = {&x};
    console.read_list(vars, here(kModule));
    console.write_line(" X IS " + hex(x));
    return std::string();
  });
}

int pause(const probe::Context& context) {
  if (const int rc = no_arguments(context, "pause")) return rc;
  return with_console(context, [](console::Console& console) {
    console.pause(" ");
    return std::string();
  });
}

PROBE_COMMAND("listread", "listread    list-directed read of one real (starts 1.0); hex bits",
              listread);
PROBE_COMMAND("fread", "fread       read (5F13.6) into four reals (start 0.0); hex bits", fread);
PROBE_COMMAND("aread", "aread N     read (A) into a text of N characters; [text]", aread);
PROBE_COMMAND("dialogue", "dialogue    record \" X = \", list-directed read, record \" X IS hex\"",
              dialogue);
PROBE_COMMAND("pause", "pause       the pause with the one-blank message", pause);

}  // namespace
