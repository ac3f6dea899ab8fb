// Other people's programs calling the installed library: a Fortran 77
// program without an interface, a Fortran 2008 one through the module, a C
// one through pkg-config and a C++ one through find_package. Each must hold
// the very dialogue, screens and endings of the reference, which makes the
// same calls on the project's own machine in-process.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/view_x11.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using test_support::Options;
using test_support::Result;

// Automatic scales, the three texts, and the two pauses.
constexpr std::string_view kAnswers = "N\nTIME\nVALUE\nEXACT POINTS\n\n\n";

struct Caller {
  const char* name;
  const char* file;  // under the callers' folder
};

const Caller kCallers[] = {
    {"fortran 77", "f77_caller"},
    {"fortran 2008", "f2008_caller"},
    {"c", "c_caller"},
    {"c++", "cxx/cxx_caller"},
};

// Every file of a snapshot folder, by name.
std::map<std::string, std::string> snapshots(const fs::path& dir) {
  std::map<std::string, std::string> out;
  if (!fs::exists(dir)) return out;
  for (const auto& entry : fs::directory_iterator(dir))
    out[entry.path().filename().string()] = test_support::read_file(entry.path());
  return out;
}

class LibraryCallers : public testing::Test {
 protected:
  struct Run {
    Result result;
    std::map<std::string, std::string> shots;
  };

  Run run(const std::string& program, std::string_view input, const std::string& tag,
          std::vector<std::string> args = {}, test_support::EnvChanges env = {}) {
    const fs::path shots = dir_ / tag;
    env["WABRIN_SNAPSHOTS"] = shots.string();
    if (!env.contains("WABRIN_DISPLAY")) env["WABRIN_DISPLAY"] = "none";
    Run out;
    out.result = test_support::run(program, input, Options{.args = std::move(args), .env = env});
    out.shots = snapshots(shots);
    return out;
  }

  // The prefix the fixture installed the library into.
  static fs::path installed() { return fs::path(WABRIN_CALLERS_DIR).parent_path() / "prefix"; }

  // Why a window test cannot run here, or "".
  static std::string no_window_here() {
    if (!fs::exists(installed() / "lib/vorne/wabrin-window.so")) return "this build has no window";
    if (test_support::find_program("Xvfb").empty()) return "Xvfb missing";
    return "";
  }

  static std::string caller(const Caller& c) {
    return (fs::path(WABRIN_CALLERS_DIR) / c.file).string();
  }

  const test_support::ScratchDir dir_{
      std::string("library_callers_test.") +
      testing::UnitTest::GetInstance()->current_test_info()->name()};
};

TEST_F(LibraryCallers, SameDialogueAndScreensAsTheReference) {
  const Run want = run(WABRIN_REFERENCE_CALLER, kAnswers, "reference");
  ASSERT_EQ(want.result.status(), 0) << want.result.err;
  // The caller's own first line comes before the package's banner: stdio's
  // buffer is flushed, and gfortran writes each statement at once.
  ASSERT_TRUE(want.result.out.starts_with("CALLER: BEFORE THE PLOT\n\r\nVORNE X-Y"))
      << want.result.out;
  // Two pauses in graphics mode, and graphics mode left.
  ASSERT_EQ(want.shots.size(), 6u);
  for (const Caller& c : kCallers) {
    SCOPED_TRACE(c.name);
    const Run got = run(caller(c), kAnswers, c.file[0] == 'c' ? "c" : "f");
    EXPECT_EQ(got.result.status(), 0);
    EXPECT_EQ(got.result.err, "");
    EXPECT_EQ(got.result.out, want.result.out);
    EXPECT_TRUE(got.shots == want.shots) << got.shots.size() << " snapshot files";
    fs::remove_all(dir_ / (c.file[0] == 'c' ? "c" : "f"));
  }
}

TEST_F(LibraryCallers, EndOfInputEndsTheCallerWithThePackagesReport) {
  // Input ends at the Y label: the package's report, status 1, and the
  // caller never gets past its call.
  const std::string_view input = "N\nTIME\n";
  const Run want = run(WABRIN_REFERENCE_CALLER, input, "reference");
  ASSERT_EQ(want.result.status(), 1);
  ASSERT_NE(want.result.err.find("vorne("), std::string::npos) << want.result.err;
  ASSERT_NE(want.result.err.find("F6501"), std::string::npos) << want.result.err;
  for (const Caller& c : kCallers) {
    SCOPED_TRACE(c.name);
    const Run got = run(caller(c), input, "caller");
    EXPECT_EQ(got.result.status(), 1);
    EXPECT_EQ(got.result.err, want.result.err);
    EXPECT_EQ(got.result.out, want.result.out);
    EXPECT_EQ(got.result.out.find("CALLER READ"), std::string::npos);
    EXPECT_TRUE(got.shots == want.shots);
    fs::remove_all(dir_ / "caller");
  }
}

TEST_F(LibraryCallers, OverlayFirstThenTwoGraphsAsTheReference) {
  // OVERXY before any PLOTXY: no curve, but its pause; then a whole graph,
  // PLTEND, and PLOTXY again starting a new graph with its own dialogue.
  const std::string input = "\n" + std::string(kAnswers) + std::string(kAnswers);
  const Run want = run(WABRIN_REFERENCE_CALLER, input, "reference", {"again"});
  ASSERT_EQ(want.result.status(), 0) << want.result.err;
  const Run got = run(caller(kCallers[2]), input, "caller", {"again"});
  EXPECT_EQ(got.result.status(), 0) << got.result.err;
  EXPECT_EQ(got.result.out, want.result.out);
  EXPECT_TRUE(got.shots == want.shots);
}

TEST_F(LibraryCallers, BadSettingEndsBeforeAnyDialogue) {
  for (const Caller& c : kCallers) {
    SCOPED_TRACE(c.name);
    const Run got = run(caller(c), kAnswers, "caller", {}, {{"WABRIN_DISPLAY", "bogus"}});
    EXPECT_EQ(got.result.status(), 2);
    EXPECT_EQ(got.result.out, "CALLER: BEFORE THE PLOT\n");
    const std::string program = fs::path(c.file).filename().string();
    EXPECT_TRUE(got.result.err.starts_with(program + ": WABRIN_DISPLAY=bogus: not a view"))
        << got.result.err;
  }
}

TEST_F(LibraryCallers, ANullArrayIsRefusedBeforeAnything) {
  const Run got = run(caller(kCallers[2]), kAnswers, "caller", {"null"});
  EXPECT_EQ(got.result.status(), 2);
  EXPECT_EQ(got.result.out, "CALLER: BEFORE THE PLOT\n");
  EXPECT_EQ(got.result.err, "c_caller: PLOTXY: a null array with points to read\n");
}

TEST_F(LibraryCallers, SnapshotTroubleEndsTheCallerAtOnce) {
  // The snapshot folder turns into a file while the dialogue runs, so the
  // first snapshot cannot be written. The caller is ended when the entry
  // returns, while its exit status can still say so.
  const fs::path shots = dir_ / "shots";
  test_support::Process p(
      caller(kCallers[2]), test_support::Channel::pipes,
      Options{.env = {{"WABRIN_DISPLAY", "none"}, {"WABRIN_SNAPSHOTS", shots.string()}}});
  ASSERT_TRUE(p.started());
  p.send("N\nTIME\nVALUE\n");
  ASSERT_TRUE(p.wait_for("TITLE OF GRAPH"));
  fs::remove_all(shots);
  { std::ofstream in_the_way(shots); }
  p.send("EXACT POINTS\n\n\n");
  p.close_input();
  const Result& end = p.wait_exit();
  EXPECT_EQ(end.status(), 2);
  EXPECT_TRUE(end.err.starts_with("c_caller: WABRIN_SNAPSHOTS")) << end.err;
  EXPECT_EQ(end.out.find("CALLER READ"), std::string::npos) << end.out;
}

// Only the entries leave the library: a symbol of the modules inside would
// clash with a caller's own, or tie callers to the library's insides.
TEST_F(LibraryCallers, ExportsOnlyTheEntries) {
  const fs::path library = installed() / "lib/libvorne.so";
  const Result nm = test_support::run(
      "nm", {},
      Options{.args = {"-D", "--defined-only", "--format=just-symbols", library.string()}});
  ASSERT_EQ(nm.status(), 0) << nm.err;
  std::istringstream lines(nm.out);
  std::vector<std::string> symbols;
  // A versioned symbol is listed as NAME@@VORNE_1.
  for (std::string line; std::getline(lines, line);)
    symbols.push_back(line.substr(0, line.find('@')));
  std::sort(symbols.begin(), symbols.end());
  const std::vector<std::string> want{"VORNE_1",      "axscal_",      "overxy_",
                                      "plotxy_",      "pltend_",      "vorne_axscal",
                                      "vorne_overxy", "vorne_plotxy", "vorne_pltend"};
  EXPECT_EQ(symbols, want);
}

// AXSCAL needs no screen: both faces give the package's scale, and swap
// reversed extremes in the caller's variables.
TEST_F(LibraryCallers, AxscalThroughBothFaces) {
  const fs::path library = installed() / "lib/libvorne.so.1";
  void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << ::dlerror();
  using Axscal = void (*)(float*, float*, float*, float*, float*);
  const float top = std::bit_cast<float>(0x40C7123Au);  // 6.2209749
  for (const char* entry : {"vorne_axscal", "axscal_"}) {
    SCOPED_TRACE(entry);
    const auto axscal = reinterpret_cast<Axscal>(::dlsym(handle, entry));
    ASSERT_NE(axscal, nullptr);
    for (const bool reversed : {false, true}) {
      float amin = reversed ? top : 0.0f;
      float amax = reversed ? 0.0f : top;
      float tick = 0, smin = 0, smax = 0;
      axscal(&amin, &amax, &tick, &smin, &smax);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(amin), 0u);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(amax), 0x40C7123Au);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(tick), 0x3F000000u);  // 0.5
      EXPECT_EQ(std::bit_cast<std::uint32_t>(smin), 0u);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(smax), 0x40D00000u);  // 6.5
    }
  }
  ::dlclose(handle);
}

TEST_F(LibraryCallers, CallerReadsItsOwnNextLineAfterThePlot) {
  const std::string input = std::string(kAnswers) + "HELLO FROM THE CALLER\nAND MORE\n";
  for (const Caller& c : kCallers) {
    SCOPED_TRACE(c.name);
    const Run got = run(caller(c), input, "caller");
    EXPECT_EQ(got.result.status(), 0) << got.result.err;
    EXPECT_NE(got.result.out.find("\nCALLER READ: HELLO FROM THE CALLER\n"), std::string::npos)
        << got.result.out;
    fs::remove_all(dir_ / "caller");
  }
}

TEST_F(LibraryCallers, ReadmeExamplesRunAsPrinted) {
  // The two examples plot a sine wave: automatic scales, three texts, two
  // pauses, and the screens of both are the same.
  const std::string_view input = "N\nTIME\nAMPLITUDE\nSINE WAVE\n\n\n";
  const fs::path readme = fs::path(WABRIN_CALLERS_DIR) / "readme";
  const Run fortran = run((readme / "sine_f77").string(), input, "f");
  const Run c = run((readme / "sine_c").string(), input, "c");
  for (const Run* r : {&fortran, &c}) {
    EXPECT_EQ(r->result.status(), 0) << r->result.err;
    EXPECT_NE(r->result.out.find("TITLE OF GRAPH"), std::string::npos);
    EXPECT_FALSE(r->shots.empty());
  }
  EXPECT_TRUE(fortran.shots == c.shots);
}

// The terminal view inside a caller: whether the caller ends normally or
// by the package's fatal report, the main screen comes back and the
// terminal's modes are as the caller found them.
TEST_F(LibraryCallers, TerminalViewIsPutBackAtTheCallersEnd) {
  struct Row {
    const char* what;
    std::vector<std::string> args;
    std::string_view first;  // typed before the dialogue (the early overlay's pause)
    std::string_view then;   // typed once the graph is up
    bool fatal;              // end of input at the second graph's first question
    const char* out_has;
  };
  const Row rows[] = {
      {"normal end", {}, "", "\n\nLAST LINE\n", false, "CALLER READ: LAST LINE"},
      {"the package's fatal report", {"again"}, "\n", "\n", true, "run-time error F6501"},
  };
  constexpr std::string_view kQuestion = "Do you wish to set your own scales?";
  constexpr std::string_view kEnter = "\x1b[?1049h";
  constexpr std::string_view kLeave = "\x1b[?1049l";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    test_support::Process p(caller(kCallers[2]), test_support::Channel::terminal,
                            Options{.args = row.args,
                                    .env = {{"WABRIN_DISPLAY", "terminal"},
                                            {"WABRIN_TERMINAL", "blocks"},
                                            {"TERM", "xterm-256color"}},
                                    .error_on_terminal = true});
    ASSERT_TRUE(p.started());
    p.send(row.first);
    ASSERT_TRUE(p.wait_for(kQuestion));
    p.send("N\nTIME\nVALUE\nEXACT POINTS\n");
    ASSERT_TRUE(p.wait_for(kEnter));
    p.send(row.then);
    if (row.fatal) {
      ASSERT_TRUE(p.wait_for(kQuestion, p.out().find(kQuestion) + 1));
      p.send_end_of_input();
    }
    const Result& end = p.wait_exit();
    EXPECT_EQ(end.status(), row.fatal ? 1 : 0) << end.out;
    EXPECT_NE(end.out.find(row.out_has), std::string::npos) << end.out;
    EXPECT_GT(end.out.rfind(kLeave), end.out.rfind(kEnter)) << "the main screen is back";
    const termios now = p.terminal_settings();
    const termios& before = p.initial_terminal_settings();
    EXPECT_TRUE(now.c_iflag == before.c_iflag && now.c_oflag == before.c_oflag &&
                now.c_lflag == before.c_lflag);
  }
}

// The window module is found beside the library, wherever the installed
// tree was moved to, and the window closes at the caller's end.
TEST_F(LibraryCallers, WindowModuleIsFoundBesideTheLibrary) {
  if (const std::string why = no_window_here(); !why.empty()) GTEST_SKIP() << why;
  view_test::VirtualDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  const fs::path moved = dir_ / "moved";
  fs::copy(installed(), moved, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  struct Row {
    const char* what;
    bool remove_module;
    int status;
    const char* err_has;
  };
  const Row rows[] = {
      {"beside the library", false, 0, ""},
      {"missing", true, 2, "WABRIN_DISPLAY=window: the window module cannot be loaded"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.remove_module) fs::remove_all(moved / "lib/vorne");
    const Run got = run(caller(kCallers[2]), kAnswers, "caller", {},
                        {{"WABRIN_DISPLAY", "window"},
                         {"DISPLAY", display.name()},
                         {"LD_LIBRARY_PATH", (moved / "lib").string()}});
    EXPECT_EQ(got.result.status(), row.status) << got.result.err;
    EXPECT_NE(got.result.err.find(row.err_has), std::string::npos) << got.result.err;
    if (row.status == 0) {
      EXPECT_EQ(got.shots.size(), 6u);
    }
  }
}

#if WABRIN_TEST_XLIB
// The user closes the window at the pause: the caller ends with the
// message and status 0, its machine torn down at exit with SDL still there.
TEST_F(LibraryCallers, ClosingTheWindowEndsTheCallerAfterItsTeardown) {
  if (const std::string why = no_window_here(); !why.empty()) GTEST_SKIP() << why;
  view_test::VirtualDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  const fs::path shots = dir_ / "shots";
  test_support::Process p(caller(kCallers[2]), test_support::Channel::pipes,
                          Options{.env = {{"WABRIN_DISPLAY", "window"},
                                          {"DISPLAY", display.name()},
                                          {"WABRIN_SNAPSHOTS", shots.string()}}});
  ASSERT_TRUE(p.started());
  p.send("N\nTIME\nVALUE\nEXACT POINTS\n");
  ASSERT_TRUE(test_support::eventually([&] { return fs::exists(shots / "screen-0001.png"); }))
      << "the caller reached the pause";
  ASSERT_TRUE(test_support::eventually(
      [&] { return view_test::ask_to_close(display.name(), "c_caller"); }));
  const Result& end = p.wait_exit();
  EXPECT_EQ(end.status(), 0) << end.err;
  EXPECT_TRUE(end.err.starts_with("c_caller: the window was closed\n")) << end.err;
  EXPECT_EQ(end.out.find("CALLER READ"), std::string::npos);
  // The pause's pair; the teardown adds none, as nothing changed since.
  EXPECT_EQ(snapshots(shots).size(), 2u);
}
#endif

}  // namespace
