// xyplot: plots the X–Y pairs of one file with the plot package and overlays
// those of every further file on the same axes. Every file is read and
// checked before the dialogue starts, so a bad file costs the user no
// answers; standard input stays the dialogue's.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "demo/package.h"
#include "platform/launch.h"
#include "tools/xyplot/pairs.h"

namespace {

constexpr int kUsageStatus = 2;

int usage_error(std::string_view message) {
  std::fprintf(stderr, "xyplot: %.*s\nusage: xyplot FILE [FILE ...]  (xyplot --help for more)\n",
               static_cast<int>(message.size()), message.data());
  return kUsageStatus;
}

// A pipe or terminal named as a file that is also standard input (such as
// /dev/stdin) would take the dialogue's answers as data, or the data as
// answers. A regular file is safe: opened by name it has an offset of its own.
bool takes_the_dialogue(const std::string& path) {
  struct stat named {};
  struct stat input {};
  if (::stat(path.c_str(), &named) != 0 || ::fstat(STDIN_FILENO, &input) != 0) return false;
  return !S_ISREG(named.st_mode) && named.st_dev == input.st_dev && named.st_ino == input.st_ino;
}

int plot(const std::vector<xyplot::Loaded>& sets, console::Host& host, video::Bios& bios) {
  // xyplot is the build without a bound on the number of points.
  demo::Package package(demo::kWabrin, host, bios);
  return package.guard([&] {
    bool first = true;
    for (const xyplot::Loaded& set : sets) {
      // The reader refuses more points than a 32-bit count holds.
      const common::i32 n = static_cast<common::i32>(set.x.size());
      if (first) {
        package.plot.PLOTXY(set.x, set.y, n);
      } else {
        package.plot.OVERXY(set.x, set.y, n);
      }
      first = false;
    }
    package.plot.PLTEND();
    package.console.finish();
    return 0;
  });
}

}  // namespace

int main(int argc, char** argv) {
  const platform::ProgramInfo info{
      .name = "xyplot",
      .summary = "plots the X-Y pairs of FILE and overlays those of each further FILE",
      .usage =
          "To plot:  xyplot [--] FILE [FILE ...]\n"
          "The first FILE is plotted on scales typed in the dialogue or derived from\n"
          "it; each further FILE is drawn on the same axes. A FILE holds one pair per\n"
          "line: two numbers separated by blanks, tabs or a comma, as in 1.5 -2e3.\n"
          "Blank lines and lines starting with # are skipped. A FILE that cannot be\n"
          "read, holds no pair, or holds any other line or a value beyond single\n"
          "precision stops xyplot with status 2 before the dialogue starts. The\n"
          "dialogue reads standard input, so the data always comes from files."};
  std::vector<std::string> paths;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!options_done && (arg == "--help" || arg == "-h")) return platform::show_help(info);
    if (!options_done && arg == "--version") return platform::show_version(info);
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (arg == "-") {
      return usage_error("standard input is the dialogue's; give the data as a file");
    } else if (!options_done && arg.starts_with('-')) {
      return usage_error("unknown option '" + std::string(arg) + "'");
    } else {
      paths.emplace_back(arg);
    }
  }
  if (paths.empty()) return usage_error("no data file given");

  std::vector<xyplot::Loaded> sets;
  sets.reserve(paths.size());
  for (const std::string& path : paths) {
    if (takes_the_dialogue(path)) {
      return usage_error(path +
                         " is standard input, which the dialogue reads; give the data as a file");
    }
    sets.push_back(xyplot::load_file(path));
    if (!sets.back().ok()) {
      std::fprintf(stderr, "xyplot: %s\n", sets.back().error.c_str());
      return kUsageStatus;
    }
  }

  return platform::run(
      info, [&sets](console::Host& host, video::Bios& bios) { return plot(sets, host, bios); });
}
