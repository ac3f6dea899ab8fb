// The programs in surroundings they do not own: standard descriptors that
// are closed, full or gone, standard input that is a folder, a terminal
// named as a data file, a trace FIFO nobody reads, hostile names in
// messages, a snapshot folder shared with someone who plants links.
//
// The runs arrange the descriptors through the harness's redirections
// (closed, /dev/full, a pipe whose reader has gone) and collect the outputs
// in files of a scratch folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using Scratch = test_support::ScratchDir;
using test_support::built_program;
using test_support::read_file;
using test_support::write_file;

// Where one standard descriptor of the child comes from.
enum class Kind {
  file,    // input: a file holding `input`; output: a file collected afterwards
  path,    // the named path, as is (/dev/full, a folder)
  closed,  // not open at all
  gone,    // output: a pipe whose reader has already gone (SIGPIPE ignored)
};

struct Stream {
  Kind kind = Kind::file;
  std::string path{};
};

struct Spec {
  std::vector<std::string> args{};
  std::string input{};
  Stream in{};
  Stream out{};
  Stream err{};
  test_support::EnvChanges env{};
  // A limit on the size of every file the child writes (0: none), standing
  // in for a full disk; the signal it raises is ignored, so writes fail.
  long max_file_bytes = 0;
};

struct Outcome {
  int status = -1;  // exit status, 128 + signal, -1 when killed at the deadline
  std::string out;
  std::string err;
};

Outcome run(const std::string& program, const Spec& spec, const fs::path& scratch) {
  const fs::path in_file = scratch / "stdin";
  const fs::path out_file = scratch / "stdout";
  const fs::path err_file = scratch / "stderr";
  write_file(in_file, spec.input);
  fs::remove(out_file);
  fs::remove(err_file);
  using test_support::Redirect;
  const auto redirect = [](const Stream& s, const fs::path& file, bool output) {
    switch (s.kind) {
      case Kind::file: return output ? Redirect::file(file) : Redirect::existing(file);
      case Kind::path: return Redirect::existing(s.path);
      case Kind::closed: return Redirect::closed();
      case Kind::gone: return Redirect::reader_gone();
    }
    return Redirect::closed();
  };
  const test_support::Result r = test_support::run(program, "",
                                                   {.args = spec.args,
                                                    .env = spec.env,
                                                    .input = redirect(spec.in, in_file, false),
                                                    .output = redirect(spec.out, out_file, true),
                                                    .error = redirect(spec.err, err_file, true),
                                                    .max_file_bytes = spec.max_file_bytes},
                                                   std::chrono::seconds(30));
  Outcome o;
  o.status = r.status();
  if (spec.out.kind == Kind::file) o.out = read_file(out_file);
  if (spec.err.kind == Kind::file) o.err = read_file(err_file);
  return o;
}

std::size_t count(const std::string& text, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++n;
  return n;
}

constexpr std::string_view kXyplotAnswers = "N\nTIME\nVALUE\nDATA\n\n\n";

// ---------------------------------------------------------------------------
// Standard output that takes nothing.

TEST(LostOutput, IsToldOnceAndFailsWhateverTheProgram) {
  const Scratch scratch("hostile-lost-output");
  const fs::path data = scratch.path() / "data.txt";
  write_file(data, "0 0\n1 1\n2 4\n");
  struct Row {
    const char* program;
    std::vector<std::string> args;
    std::string input;
  };
  const Row rows[] = {
      {"xyplot", {data.string()}, std::string(kXyplotAnswers)},
      {"wabrin", {"--help"}, ""},
      {"wabrin", {"--version"}, ""},
      {"wabrin1", {"--help"}, ""},
      {"xyplot", {"--help"}, ""},
      {"xyplot", {"--version"}, ""},
      {"probe", {"--help"}, ""},
      {"probe", {"axscal"}, "00000000 40C7123A\n"},
      {"probe", {"kavrin"}, "3f333333\n"},
      {"probe", {"drline"}, "0 0 6 2\n"},
      {"probe", {"wrint"}, "1200 0\n"},
      {"probe", {"listread"}, "2.5\n"},
      {"probe", {"fread"}, "1.,2.,3.,4.\n"},
      {"probe", {"aread", "4"}, "abcd\n"},
      {"probe", {"dialogue"}, "3\n"},
      {"probe", {"pause"}, "\n"},
  };
  struct Way {
    const char* name;
    Stream out;
    const char* said;
  };
  const Way ways[] = {
      {"/dev/full", {Kind::path, "/dev/full"}, "standard output: write failed: No space left"},
      {"closed", {Kind::closed}, "standard output: closed, nothing could be written"},
      {"reader gone", {Kind::gone}, "standard output: write failed: Broken pipe"},
  };
  for (const Way& way : ways) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.program) + " " + (row.args.empty() ? "" : row.args[0]) + " > " +
                   way.name);
      const Outcome o = run(built_program(row.program),
                            {.args = row.args,
                             .input = row.input,
                             .out = way.out,
                             .env = {{"WABRIN_DISPLAY", "none"}}},
                            scratch.path());
      EXPECT_EQ(o.status, 2);
      EXPECT_EQ(count(o.err, "standard output"), 1u) << o.err;
      EXPECT_NE(o.err.find(way.said), std::string::npos) << o.err;
    }
  }
}

TEST(LostOutput, TheDialoguesOwnFatalEndingIsKeptByteForByte) {
  // wabrin ends at the end of its input with the fatal report and status 1;
  // a lost output adds nothing to it. So does a console probe's ending.
  const Scratch scratch("hostile-fatal-kept");
  struct Row {
    const char* program;
    std::vector<std::string> args;
    std::string input;
  };
  const Row rows[] = {
      {"wabrin", {}, "1\nN\nA\nB\nC\n\n\n"},
      {"wabrin1", {}, "1\n"},
      {"probe", {"listread"}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    const Spec spec{.args = row.args, .input = row.input, .env = {{"WABRIN_DISPLAY", "none"}}};
    const Outcome normal = run(built_program(row.program), spec, scratch.path());
    ASSERT_EQ(normal.status, 1);
    ASSERT_NE(normal.err.find("run-time error F6501"), std::string::npos) << normal.err;
    for (const Stream& out : {Stream{Kind::path, "/dev/full"}, Stream{Kind::closed}}) {
      Spec lost = spec;
      lost.out = out;
      const Outcome o = run(built_program(row.program), lost, scratch.path());
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(o.err, normal.err);
    }
  }
}

// ---------------------------------------------------------------------------
// Closed standard descriptors.

TEST(ClosedDescriptors, NoFileOfTheProgramLandsOnThem) {
  const Scratch scratch("hostile-closed");
  const fs::path trace = scratch.path() / "trace.txt";
  const Spec base{.input = "1\nN\nA\nB\nC\n\n\n",
                  .env = {{"WABRIN_DISPLAY", "none"}, {"WABRIN_TRACE", trace.string()}}};
  // Standard error closed: the fatal report must not go into the trace.
  Spec no_error = base;
  no_error.err = {Kind::closed};
  Outcome o = run(built_program("wabrin"), no_error, scratch.path());
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find("AMPLITUDE OF SINE WAVE"), std::string::npos);
  std::string lines = read_file(trace);
  EXPECT_NE(lines.find("mode 6\n"), std::string::npos);
  EXPECT_EQ(lines.find("run-time"), std::string::npos) << "the fatal report went into the trace";
  // Standard output closed: the dialogue must not go into the trace either.
  Spec no_output = base;
  no_output.out = {Kind::closed};
  o = run(built_program("wabrin"), no_output, scratch.path());
  EXPECT_EQ(o.status, 1);
  lines = read_file(trace);
  EXPECT_NE(lines.find("mode 6\n"), std::string::npos);
  EXPECT_EQ(lines.find("AMPLITUDE"), std::string::npos) << "the dialogue went into the trace";
  // Standard input closed reads as the end of input, which is reported.
  Spec no_input = base;
  no_input.in = {Kind::closed};
  o = run(built_program("wabrin"), no_input, scratch.path());
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("run-time error F6501"), std::string::npos) << o.err;
  // xyplot opens its data files before anything else: none may become its
  // standard output, or the dialogue would be written into the data.
  const fs::path data = scratch.path() / "data.txt";
  write_file(data, "0 0\n1 1\n");
  Spec data_first{.args = {data.string()},
                  .input = std::string(kXyplotAnswers),
                  .out = {Kind::closed},
                  .env = {{"WABRIN_DISPLAY", "none"}}};
  o = run(built_program("xyplot"), data_first, scratch.path());
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(read_file(data), "0 0\n1 1\n");
}

// ---------------------------------------------------------------------------
// Hostile text in messages.

TEST(HostileText, IsShownEscapedInEveryMessage) {
  const Scratch scratch("hostile-names");
  const std::string evil = "evil\x1b]0;pwned\a\x1b[2Jname";
  const std::string shown = "evil\\x1b]0;pwned\\x07\\x1b[2Jname";
  struct Row {
    const char* program;
    std::vector<std::string> args;
    std::string input;
    test_support::EnvChanges env;
  };
  const Row rows[] = {
      {"xyplot", {(scratch.path() / evil).string()}, "", {}},
      {"xyplot", {"--" + evil}, "", {}},
      {"wabrin", {evil}, "", {}},
      {"wabrin", {}, "", {{"WABRIN_DISPLAY", evil}}},
      {"wabrin", {}, "", {{"WABRIN_TRACE", (scratch.path() / "no" / evil).string()}}},
      {"wabrin", {}, "", {{"WABRIN_SNAPSHOTS", "/dev/null/" + evil}}},
      {"probe", {evil}, "", {}},
      {"probe", {"--build", evil, "axscal"}, "", {}},
      {"probe", {"kavrin", evil}, "", {}},
      {"probe", {"axscal"}, evil + "\n", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.program) + " " + std::to_string(&row - rows));
    const Outcome o = run(built_program(row.program),
                          {.args = row.args, .input = row.input, .env = row.env}, scratch.path());
    EXPECT_NE(o.status, 0);
    EXPECT_EQ(o.err.find('\x1b'), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find('\a'), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(shown), std::string::npos) << o.err;
  }
  // A new line in a name cannot split the message.
  const Outcome o = run(built_program("xyplot"), {.args = {"two\nlines.txt"}}, scratch.path());
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(count(o.err, "\n"), 1u) << o.err;
  EXPECT_NE(o.err.find("two\\x0alines.txt"), std::string::npos) << o.err;
}

TEST(HostileText, AProgramFolderWithAHostileNameIsShownEscaped) {
  // The window module is looked for beside the program, so the program's
  // own folder shows in the message when it is missing.
  const Scratch scratch("program-folder");
  const fs::path folder = scratch.path() / "evil\x1b]0;pwned\a";
  fs::create_directories(folder);
  fs::copy_file(built_program("wabrin"), folder / "wabrin");
  const Outcome o =
      run((folder / "wabrin").string(), {.env = {{"WABRIN_DISPLAY", "window"}, {"DISPLAY", ":97"}}},
          scratch.path());
  EXPECT_EQ(o.status, 2);
  if (o.err.find("no window view") != std::string::npos) GTEST_SKIP() << "built without SDL2";
  EXPECT_EQ(o.err.find('\x1b'), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("evil\\x1b]0;pwned\\x07"), std::string::npos) << o.err;
}

// ---------------------------------------------------------------------------
// Smaller holes.

TEST(ProbeLineCommands, ReportAReadErrorInsteadOfEndingCleanly) {
  const Scratch scratch("hostile-probe-read");
  struct Way {
    Stream in;
    const char* why;
  };
  const Way ways[] = {
      {{Kind::path, scratch.path().string()}, "(Is a directory)"},
      {{Kind::closed}, "(Bad file descriptor)"},
  };
  for (const char* command : {"axscal", "kavrin", "drline", "wrint"}) {
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(command) + " " + way.why);
      const Outcome o =
          run(built_program("probe"), {.args = {command}, .in = way.in}, scratch.path());
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(o.err, "probe " + std::string(command) + ": read error on standard input " +
                           way.why + "\n");
    }
  }
}

TEST(XyplotData, ATerminalIsRefusedAsADataFile) {
  // /dev/tty is the terminal the program runs on.
  test_support::Process p(built_program("xyplot"), test_support::Channel::terminal,
                          {.args = {"/dev/tty"}, .env = {{"WABRIN_DISPLAY", "none"}}});
  ASSERT_TRUE(p.started());
  const test_support::Result& r = p.wait_exit();
  ASSERT_FALSE(r.timed_out) << "xyplot read the terminal as data";
  EXPECT_EQ(r.status(), 2);
  EXPECT_NE(r.err.find("/dev/tty is a terminal"), std::string::npos) << r.err;
}

TEST(TraceFifo, WithoutAReaderIsRefusedAtOnceAndWithOneGetsTheTrace) {
  const Scratch scratch("hostile-fifo");
  const fs::path fifo = scratch.path() / "trace.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const Spec spec{.input = "1\n",
                  .env = {{"WABRIN_DISPLAY", "none"}, {"WABRIN_TRACE", fifo.string()}}};
  Outcome o = run(built_program("wabrin"), spec, scratch.path());
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("no program is reading the FIFO"), std::string::npos) << o.err;
  EXPECT_EQ(o.out, "") << "refused before the first prompt";

  // With a reader the trace flows; the run's trace is far below a pipe's
  // buffer, so it is read after the end.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  o = run(built_program("wabrin"), {.input = "1\nN\nA\nB\nC\n", .env = spec.env}, scratch.path());
  EXPECT_EQ(o.status, 1);
  std::string trace;
  char buffer[4096];
  for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
    trace.append(buffer, static_cast<std::size_t>(n));
  ::close(reader);
  EXPECT_TRUE(trace.starts_with("mode ")) << trace.substr(0, 40);
}

// ---------------------------------------------------------------------------
// A snapshot folder shared with earlier runs and with other users.

TEST(SnapshotFolderShared, KeepsEarlierRunsAndPlantedLinksAreNotFollowed) {
  const Scratch scratch("hostile-shots");
  const Scratch elsewhere("hostile-shots-canary");
  const fs::path shots = scratch.path() / "shots";
  const fs::path canary = elsewhere.path() / "important.txt";
  write_file(canary, "precious\n");
  fs::create_directories(shots);
  // What an attacker with write access to the folder plants for the next run.
  for (const char* name : {"screen-0001.png.tmp", "screen-0001.txt.tmp", ".wabrin-write-test"})
    fs::create_symlink(canary, shots / name);
  const Spec spec{.input = "1\nN\nTime\nAmplitude\nSine wave\n\n\n",
                  .env = {{"WABRIN_DISPLAY", "none"}, {"WABRIN_SNAPSHOTS", shots.string()}}};
  Outcome o = run(built_program("wabrin"), spec, scratch.path());
  EXPECT_EQ(o.status, 1) << o.err;
  const std::string first = read_file(shots / "screen-0001.png");
  EXPECT_FALSE(first.empty());
  EXPECT_TRUE(fs::exists(shots / "screen-0003.txt"));
  EXPECT_FALSE(fs::exists(shots / "screen-0004.png"));

  // The second run goes on after the first, and leaves its pictures alone.
  o = run(built_program("wabrin"), spec, scratch.path());
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(read_file(shots / "screen-0001.png"), first);
  EXPECT_EQ(read_file(shots / "screen-0004.png"), first);
  EXPECT_TRUE(fs::exists(shots / "screen-0006.txt"));
  EXPECT_FALSE(fs::exists(shots / "screen-0007.png"));
  EXPECT_EQ(read_file(canary), "precious\n");
  for (const char* name : {"screen-0001.png.tmp", "screen-0001.txt.tmp", ".wabrin-write-test"})
    EXPECT_TRUE(fs::is_symlink(shots / name)) << name;
}

TEST(SnapshotFolderShared, AFolderThatCannotTakeAPairStopsTheProgramBeforeTheDialogue) {
  // Where an empty test file would still be made, a snapshot would not be.
  const Scratch scratch("shots-full");
  const fs::path shots = scratch.path() / "shots";
  const Outcome o = run(built_program("wabrin"),
                        {.input = "1\nN\nA\nB\nC\n\n\n",
                         .env = {{"WABRIN_DISPLAY", "none"}, {"WABRIN_SNAPSHOTS", shots.string()}},
                         .max_file_bytes = 4096},
                        scratch.path());
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "") << "not a single prompt before the refusal";
  EXPECT_NE(o.err.find("WABRIN_SNAPSHOTS"), std::string::npos) << o.err;
  EXPECT_TRUE(fs::is_empty(shots)) << "the check left its file behind";
}

}  // namespace
