/*
 * Selects a command by name and turns its result into the exit status. Registration objects fill a
 * shared map during static initialisation, so it is complete when main looks a name up. Main reads
 * the options, then hands the command a profile and the words after its name. Command results,
 * help and version pass through finish, while usage errors return 2 directly.
 */
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/escape.h"
#include "platform/host/standard_descriptors.h"
#include "tools/probe/lines.h"
#include "tools/probe/probe.h"
#include "wabrin_version.h"

namespace probe {
namespace {

struct Entry {
  std::string usage;
  Command command;
};

// The map is built on first call, so registrations from other files work whatever their
// initialisation order. The transparent std::less<> lets find take a string_view.
std::map<std::string, Entry, std::less<>>& registry() {
  static std::map<std::string, Entry, std::less<>> commands;
  return commands;
}

int usage(std::FILE* to) {
  std::fputs(
      "usage: probe [--build wabrin|wabrin1] COMMAND [ARGS...] | --help | --version\n"
      "Reads lines from standard input and prints what one routine does with each.\n\n"
      "commands:\n",
      to);
  for (const auto& [name, entry] : registry()) std::fprintf(to, "  %s\n", entry.usage.c_str());
  return to == stdout ? 0 : 2;
}

}  // namespace

Registration::Registration(std::string_view name, std::string_view usage_line, Command command) {
  // emplace keeps the first entry when a name is registered twice.
  registry().emplace(std::string(name), Entry{std::string(usage_line), command});
}

}  // namespace probe

int main(int argc, char** argv) {
  platform::open_standard_descriptors();
  std::vector<std::string_view> words(argv + 1, argv + argc);
  const demo::Profile* profile = &demo::kWabrin;
  std::size_t at = 0;
  if (at < words.size() && (words[at] == "--help" || words[at] == "-h"))
    return probe::finish(probe::usage(stdout));
  if (words.size() == 1 && words[0] == "--version") {
    std::printf("probe %.*s\n", static_cast<int>(wabrin::kVersion.size()), wabrin::kVersion.data());
    return probe::finish(0);
  }
  // A lone --build falls through and is reported as an unknown command.
  if (at + 1 < words.size() && words[at] == "--build") {
    if (words[at + 1] == "wabrin") {
      profile = &demo::kWabrin;
    } else if (words[at + 1] == "wabrin1") {
      profile = &demo::kWabrin1;
    } else {
      std::fprintf(stderr, "probe: unknown build '%s' (wabrin or wabrin1)\n",
                   common::escaped(words[at + 1]).c_str());
      return 2;
    }
    at += 2;
  }
  if (at >= words.size()) return probe::usage(stderr);
  const auto found = probe::registry().find(words[at]);
  if (found == probe::registry().end()) {
    std::fprintf(stderr, "probe: unknown command '%s'\n", common::escaped(words[at]).c_str());
    return probe::usage(stderr);
  }
  // For "--build wabrin1 aread 5", `at` is 2 and the span starts at word 3, "5".
  const probe::Context context{profile, std::span(words).subspan(at + 1)};
  return probe::finish(found->second.command(context));
}
