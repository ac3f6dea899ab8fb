// xyplot: plots the X–Y pairs of one file with the plot package and overlays
// those of every further file on the same axes. Every file is read and
// checked before the dialogue starts, so a bad file costs the user no
// answers; standard input stays the dialogue's.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/escape.h"
#include "demo/package.h"
#include "platform/host/standard_descriptors.h"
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

// A terminal named as a data file would be read without a prompt, the
// user typing numbers blind; the terminal is the dialogue's.
bool is_a_terminal(const std::string& path) {
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0 || !S_ISCHR(named.st_mode)) return false;
  // Opened only to ask; O_NOCTTY so it never becomes our controlling terminal.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool terminal = ::isatty(fd) == 1;
  ::close(fd);
  return terminal;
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
  // Before the data files are opened, so none of them lands on 0, 1 or 2.
  platform::open_standard_descriptors();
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
      return usage_error("unknown option '" + common::escaped(arg) + "'");
    } else {
      paths.emplace_back(arg);
    }
  }
  if (paths.empty()) return usage_error("no data file given");

  std::vector<xyplot::Loaded> sets;
  sets.reserve(paths.size());
  for (const std::string& path : paths) {
    if (takes_the_dialogue(path)) {
      return usage_error(common::escaped(path) +
                         " is standard input, which the dialogue reads; give the data as a file");
    }
    if (is_a_terminal(path)) {
      return usage_error(common::escaped(path) +
                         " is a terminal, which the dialogue reads; give the data as a file");
    }
    sets.push_back(xyplot::load_file(path));
    if (!sets.back().ok()) {
      // The message names the file as given: shown escaped, like every
      // outside text, and so is the rest, which is plain ASCII.
      std::fprintf(stderr, "xyplot: %s\n", common::escaped(sets.back().error).c_str());
      return kUsageStatus;
    }
  }

  return platform::run(
      info, [&sets](console::Host& host, video::Bios& bios) { return plot(sets, host, bios); });
}
