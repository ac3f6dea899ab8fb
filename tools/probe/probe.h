#pragma once
// probe: runs one routine of the system on lines from standard input and
// prints what it did. Each probe_*.cpp file registers its subcommands with
// PROBE_COMMAND; main.cpp only dispatches.

#include <span>
#include <string_view>

#include "demo/profiles.h"

namespace probe {

struct Context {
  const demo::Profile* profile;            // --build wabrin (default) or wabrin1
  std::span<const std::string_view> args;  // the words after the subcommand
};

using Command = int (*)(const Context& context);

struct Registration {
  Registration(std::string_view name, std::string_view usage, Command command);
};

}  // namespace probe

#define PROBE_CONCAT2(a, b) a##b
#define PROBE_CONCAT(a, b) PROBE_CONCAT2(a, b)
// PROBE_COMMAND("name", "usage line", function)
#define PROBE_COMMAND(name, usage, command)                                        \
  static const ::probe::Registration PROBE_CONCAT(probe_registration_, __LINE__) { \
    name, usage, command                                                           \
  }
