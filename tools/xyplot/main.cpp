// xyplot: plots the columns of data files with the plot package. Without
// options it holds the package's whole dialogue, as wabrin does; options
// answer parts of it, and -o answers all of it and writes the finished
// graph as a PNG. Every file is read and checked before the dialogue
// starts, so a bad file costs the user no answers.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/escape.h"
#include "demo/package.h"
#include "platform/host/standard_descriptors.h"
#include "platform/launch.h"
#include "platform/machine.h"
#include "platform/present/png.h"
#include "platform/screen/screen.h"
#include "tools/xyplot/answering_host.h"
#include "tools/xyplot/axes.h"
#include "tools/xyplot/graph.h"
#include "tools/xyplot/layout.h"
#include "tools/xyplot/table.h"

namespace {

constexpr int kUsageStatus = 2;
constexpr int kMostScale = 8;
// A failure of xyplot itself rather than of its input.
constexpr int kInternalFailure = 70;

using xyplot::f64;

int usage_error(std::string_view message) {
  std::fprintf(stderr,
               "xyplot: %.*s\nusage: xyplot [OPTIONS] FILE [FILE ...]  (xyplot --help for more)\n",
               static_cast<int>(message.size()), message.data());
  return kUsageStatus;
}

void note(const std::string& text) { std::fprintf(stderr, "xyplot: %s\n", text.c_str()); }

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

struct Options {
  std::string output;
  std::optional<std::string> title, xlabel, ylabel;
  std::vector<std::string> columns;
  std::optional<xyplot::Range> x, y;
  bool auto_scales = false;
  bool persist = false;
  bool single_rows = false;
  int scale = 1;
  std::vector<std::string> files;

  bool batch() const { return !output.empty(); }
  // xyplot answers the own-scales question itself.
  bool answers_scales() const { return batch() || x || y || auto_scales; }
};

bool parse_number(std::string_view text, f64& out) {
  const std::string s(text);
  char* end = nullptr;
  errno = 0;
  out = std::strtod(s.c_str(), &end);
  return !s.empty() && end == s.c_str() + s.size() && errno == 0 && std::isfinite(out);
}

// MIN:MAX or MIN:MAX:STEP; "" when it is fine, else what is wrong.
std::string parse_range(std::string_view text, xyplot::Range& range) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    const std::size_t colon = text.find(':', at);
    parts.push_back(text.substr(at, colon == std::string_view::npos ? colon : colon - at));
    if (colon == std::string_view::npos) break;
    at = colon + 1;
  }
  if (parts.size() < 2 || parts.size() > 3) return "is MIN:MAX or MIN:MAX:STEP";
  if (!parse_number(parts[0], range.min) || !parse_number(parts[1], range.max))
    return "needs two finite numbers as MIN:MAX";
  if (!(range.min < range.max)) return "needs MIN below MAX";
  if (parts.size() == 3) {
    f64 step = 0;
    if (!parse_number(parts[2], step) || !(step > 0)) return "needs a STEP above 0";
    range.step = step;
  }
  return "";
}

// A text the dialogue can take as one answer line.
bool one_line(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
  return true;
}

std::vector<std::string> split_columns(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t at = 0;;) {
    const std::size_t comma = text.find(',', at);
    out.emplace_back(text.substr(at, comma == std::string_view::npos ? comma : comma - at));
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  return out;
}

// A display that is the screen, except that a line break of text that
// reaches the last column goes nowhere: in batch mode nothing is written
// to standard output. The screen's own picture is still offered to lines.
class BatchBios final : public video::Bios {
 public:
  explicit BatchBios(video::Bios& screen) : screen_(screen) { offer_plane(screen_.dot_plane()); }
  void set_mode(common::u8 mode) override {
    screen_.set_mode(mode);
    offer_plane(screen_.dot_plane());
  }
  void write_dots(std::span<const video::Dot> dots) override { screen_.write_dots(dots); }
  void set_cursor(common::u8 row, common::u8 column) override { screen_.set_cursor(row, column); }
  video::Cursor read_cursor() override { return screen_.read_cursor(); }
  void write_char(common::u8 code, common::u8 attribute) override {
    screen_.write_char(code, attribute);
  }
  void dos_output(common::u8 /*code*/) override {}

 private:
  video::Bios& screen_;
};

// The whole file or nothing: a temporary name beside it, then a rename.
bool write_whole_file(const std::string& path, const std::vector<common::u8>& bytes,
                      std::string& error) {
  const std::string temporary = path + ".part." + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      error = std::strerror(errno);
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    error = ec.message();
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

std::string true_value(f64 v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.9g", v);
  return buffer;
}

}  // namespace

int main(int argc, char** argv) {
  // Before the data files are opened, so none of them lands on 0, 1 or 2.
  platform::open_standard_descriptors();
  const platform::ProgramInfo info{
      .name = "xyplot",
      .summary = "plots the columns of data files with the plot package",
      .usage =
          "The first FILE is plotted on scales typed in the dialogue or derived from\n"
          "it; each further FILE is drawn on the same axes. A FILE holds rows of\n"
          "numbers separated by blanks, tabs, one comma or one semicolon, as in\n"
          "1.5 -2e3; a first line of names is a header. Blank lines and # comments\n"
          "are skipped; NaN, NA or an empty field is a missing value, which breaks\n"
          "the curve. X is the first column and Y the second; a file of one column\n"
          "is plotted against the point number. A FILE that cannot be read stops\n"
          "xyplot with status 2 before the dialogue starts.\n"
          "\n"
          "Options (each answers its part of the dialogue; the rest is asked):\n"
          "  -o, --output OUT.png  batch mode: answer the whole dialogue, write the\n"
          "                        finished graph to OUT.png (640 x 400, every row\n"
          "                        twice) and nothing on standard output; a FILE\n"
          "                        of - is standard input\n"
          "  --title TEXT          the title (24 characters)\n"
          "  --xlabel TEXT         the X label (16 characters)\n"
          "  --ylabel TEXT         the Y label (16 characters)\n"
          "  --columns X,Y[,Y...]  the columns by number (from 1) or header name;\n"
          "                        each Y is a curve of its own\n"
          "  --x MIN:MAX[:STEP]    the X axis ends (and tick step); else chosen\n"
          "  --y MIN:MAX[:STEP]    the same for Y\n"
          "  --auto-scales         the package's own automatic scales instead\n"
          "  --persist             batch mode: show the graph and wait for Enter\n"
          "  --single-rows         batch mode: 640 x 200, the screen's own rows\n"
          "  --scale N             batch mode: every pixel N times (1 to 8)\n"
          "Chosen scales use round steps and show huge, tiny or far-off values\n"
          "as (VALUE - OFFSET) / 10^N, said in the label: TIME -1.7664E9 E3.",
      .arguments = "[OPTIONS] [--] FILE [FILE ...] | --help | --version"};
  Options o;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!options_done && (arg == "--help" || arg == "-h")) return platform::show_help(info);
    if (!options_done && arg == "--version") return platform::show_version(info);
    if (options_done || arg == "-" || !arg.starts_with('-')) {
      o.files.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    // --name=value or --name value.
    std::string name(arg);
    std::optional<std::string> value;
    if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = std::string(arg.substr(eq + 1));
    } else if (arg.starts_with("-o") && arg.size() > 2) {
      name = "-o";
      value = std::string(arg.substr(2));
    }
    const auto take = [&]() -> std::optional<std::string> {
      if (value) return value;
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    const bool flag = name == "--auto-scales" || name == "--persist" || name == "--single-rows";
    if (flag) {
      if (value) return usage_error(common::escaped(name) + " takes no value");
      if (name == "--auto-scales") o.auto_scales = true;
      if (name == "--persist") o.persist = true;
      if (name == "--single-rows") o.single_rows = true;
      continue;
    }
    const bool known = name == "-o" || name == "--output" || name == "--title" ||
                       name == "--xlabel" || name == "--ylabel" || name == "--columns" ||
                       name == "--x" || name == "--y" || name == "--scale";
    if (!known) return usage_error("unknown option '" + common::escaped(arg) + "'");
    const std::optional<std::string> v = take();
    if (!v) return usage_error(name + " needs a value");
    if (name == "-o" || name == "--output") {
      if (v->empty()) return usage_error(name + " needs a file name");
      o.output = *v;
    } else if (name == "--title" || name == "--xlabel" || name == "--ylabel") {
      if (!one_line(*v)) return usage_error(name + " holds a control character");
      (name == "--title" ? o.title : name == "--xlabel" ? o.xlabel : o.ylabel) = *v;
    } else if (name == "--columns") {
      o.columns = split_columns(*v);
      for (const std::string& c : o.columns)
        if (c.empty()) return usage_error("--columns needs names or numbers separated by commas");
    } else if (name == "--x" || name == "--y") {
      xyplot::Range range;
      const std::string wrong = parse_range(*v, range);
      if (!wrong.empty()) return usage_error(name + " " + wrong);
      (name == "--x" ? o.x : o.y) = range;
    } else if (name == "--scale") {
      f64 n = 0;
      if (!parse_number(*v, n) || n != std::floor(n) || n < 1 || n > kMostScale)
        return usage_error("--scale needs a whole number from 1 to 8");
      o.scale = static_cast<int>(n);
    }
  }
  if (o.files.empty()) return usage_error("no data file given");
  if (o.auto_scales && (o.x || o.y))
    return usage_error("--auto-scales and --x or --y exclude each other");
  if (!o.batch() && (o.persist || o.single_rows || o.scale != 1))
    return usage_error("--persist, --single-rows and --scale need -o");
  std::size_t from_stdin = 0;
  for (const std::string& path : o.files) {
    if (path != "-") continue;
    if (!o.batch()) return usage_error("standard input is the dialogue's; give the data as a file");
    ++from_stdin;
  }
  if (from_stdin > 1) return usage_error("standard input can be read only once");
  if (from_stdin > 0 && o.persist)
    return usage_error("--persist waits for Enter on standard input, which holds the data");
  if (o.batch()) {
    // Found out now, not after the work.
    const std::filesystem::path out(o.output);
    const std::filesystem::path dir = out.parent_path().empty() ? "." : out.parent_path();
    std::error_code ec;
    if (std::filesystem::is_directory(out, ec))
      return usage_error(common::escaped(o.output) + " is a folder");
    if (::access(dir.c_str(), W_OK) != 0)
      return usage_error("cannot write " + common::escaped(o.output) + " (" + std::strerror(errno) +
                         ")");
  }

  xyplot::ReadOptions read;
  read.columns = o.columns;
  // Values far from zero keep their spread when xyplot chooses the scales.
  read.relative = o.answers_scales() && !o.auto_scales;
  std::vector<xyplot::Table> tables;
  tables.reserve(o.files.size());
  for (const std::string& path : o.files) {
    if (path != "-" && !o.batch() && takes_the_dialogue(path)) {
      return usage_error(common::escaped(path) +
                         " is standard input, which the dialogue reads; give the data as a file");
    }
    if (path != "-" && is_a_terminal(path)) {
      return usage_error(common::escaped(path) +
                         " is a terminal, which the dialogue reads; give the data as a file");
    }
    tables.push_back(xyplot::load_table(path, read));
    if (!tables.back().ok()) {
      // The message names the file as given: shown escaped, like every
      // outside text, and so is the rest, which is plain ASCII.
      std::fprintf(stderr, "xyplot: %s\n", common::escaped(tables.back().error).c_str());
      return kUsageStatus;
    }
  }
  const std::vector<xyplot::Curve> curves = xyplot::curves_of(tables);
  // Per curve; found again only if showing the values made a gap.
  std::vector<xyplot::Extremes> each;
  each.reserve(curves.size());
  for (const xyplot::Curve& c : curves) each.push_back(xyplot::extremes_of(tables, c));
  for (std::size_t t = 0; t < tables.size(); ++t) {
    bool any = false;
    for (std::size_t k = 0; k < curves.size(); ++k)
      any = any || (curves[k].table == t && each[k].points > 0);
    if (!any) {
      note((o.files[t] == "-" ? std::string("standard input") : common::escaped(o.files[t])) +
           ": no point has both its values");
      return kUsageStatus;
    }
  }
  const xyplot::Extremes extremes = xyplot::extremes_of(each);

  xyplot::Answers answers;
  const xyplot::Mode mode = o.batch() ? xyplot::Mode::batch : xyplot::Mode::interactive;
  if (o.answers_scales()) {
    xyplot::OwnScales scales;
    if (o.auto_scales) {
      scales = *xyplot::package_scales(tables, curves);
    } else {
      const auto request = [](const std::optional<xyplot::Range>& given, f64 lo, f64 hi) {
        xyplot::AxisRequest r;
        r.lo = lo;
        r.hi = hi;
        if (given) {
          r.min = given->min;
          r.max = given->max;
          r.step = given->step;
        }
        return r;
      };
      const xyplot::AxisPlan px =
          xyplot::choose_axis(xyplot::Axis::x, request(o.x, extremes.xlo, extremes.xhi));
      const xyplot::AxisPlan py =
          xyplot::choose_axis(xyplot::Axis::y, request(o.y, extremes.ylo, extremes.yhi));
      if (px.widened && py.widened) {
        note("a single point (" + true_value(extremes.xlo) + ", " + true_value(extremes.ylo) +
             "); the axes are drawn around it");
      } else {
        if (px.widened)
          note("every X value is " + true_value(extremes.xlo) + "; the axis is drawn around it");
        if (py.widened)
          note("every Y value is " + true_value(extremes.ylo) + "; the axis is drawn around it");
      }
      if (!px.readable) note("no X scale met every rule for readable ticks; check its labels");
      if (!py.readable) note("no Y scale met every rule for readable ticks; check its labels");
      if (!xyplot::show_values(tables, px, py)) {
        for (std::size_t k = 0; k < curves.size(); ++k)
          each[k] = xyplot::extremes_of(tables, curves[k]);
      }
      scales = {.xmin = px.min,
                .xmax = px.max,
                .ymin = py.min,
                .ymax = py.max,
                .xtick = px.step,
                .ytick = py.step};
      answers.x_suffix = px.suffix;
      answers.y_suffix = py.suffix;
    }
    answers.own_scales = "Y";
    answers.ends = xyplot::ends_line(scales);
    answers.ticks = xyplot::ticks_line(scales);
  }
  // Batch mode names the axes after the columns unless told otherwise.
  const xyplot::Table& first = tables.front();
  const auto column_name = [](const xyplot::Column& c, std::string_view unnamed) {
    return c.name.empty() ? std::string(unnamed) : c.name;
  };
  answers.x_label = o.xlabel;
  answers.y_label = o.ylabel;
  answers.title = o.title;
  if (o.batch()) {
    if (!answers.x_label)
      answers.x_label = column_name(first.columns[0], first.x_is_point_number ? "POINT" : "X");
    if (!answers.y_label)
      answers.y_label = curves.size() == 1 ? column_name(first.columns[1], "Y") : "Y";
    if (!answers.title) answers.title = "";
  }
  if (!o.answers_scales()) {
    // The user answers the scales: the package scans the first run only.
    if (each.front().gaps)
      note(
          "the first curve has missing values: automatic scales (N) come from its points "
          "before the first gap; --auto-scales takes them all");
  }
  // In batch mode the graph is shown only when asked for (or when the user
  // names a view); the process's own environment is left as it came.
  const platform::Environment process = platform::Environment::from_process();
  const bool no_view = o.batch() && !o.persist && !process.get("WABRIN_DISPLAY");
  const platform::Environment settings(
      [process, no_view](std::string_view name) -> std::optional<std::string> {
        if (no_view && name == "WABRIN_DISPLAY") return "none";
        return process.get(name);
      });

  std::string error;
  std::unique_ptr<platform::Machine> machine = platform::Machine::start(settings, info.name, error);
  if (!machine) {
    note(error);
    return kUsageStatus;
  }
  console::Host& host = machine->host();
  video::Bios& bios = machine->bios();
  xyplot::AnsweringHost answering(host, answers, mode);
  BatchBios batch_bios(bios);
  video::Bios& display = o.batch() ? static_cast<video::Bios&>(batch_bios) : bios;
  // With nothing to answer it passes every byte through; it still answers
  // the pauses between the runs of a broken curve.
  demo::Package package(demo::kWabrin, answering, display);
  int status = 0;
  try {
    status = package.guard([&] {
      xyplot::draw(package, &answering, tables, curves, each, o.batch());
      if (o.batch()) {
        const std::vector<common::u8> png =
            platform::encode_png(machine->frame(), o.scale, o.scale * (o.single_rows ? 1 : 2));
        std::string why;
        if (png.empty() || !write_whole_file(o.output, png, why)) {
          package.plot.PLTEND();
          machine->flush();
          note("cannot write " + common::escaped(o.output) + (why.empty() ? "" : " (" + why + ")"));
          return kUsageStatus;
        }
        if (o.persist) {
          answering.ask_next_pause();
          package.video.SETCUR(0, 0);
          package.console.pause(" ");
        }
      }
      package.plot.PLTEND();
      package.console.finish();
      return 0;
    });
  } catch (const std::exception& e) {
    machine->flush();
    machine->report(std::string("internal failure: ") + e.what());
    status = kInternalFailure;
  }
  return machine->finish(status);
}
