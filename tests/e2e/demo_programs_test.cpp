// Both demonstration programs as a user runs them with piped input: the
// exact bytes of standard output and error and the exit status, against
// golden transcripts, and the screen at every pause against golden screens.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tests/support/pbm.h"
#include "tests/support/png_decode.h"
#include "tests/support/process.h"
#include "tests/support/scripted_host.h"

namespace {

namespace fs = std::filesystem;
using fs::path;

// Plays scripted sessions through each built program and flattens input, output, errors and exit
// status into one text to compare with a golden file. A case's name goes into the scratch folder,
// the transcript path and the prefix of its golden screens, so it must be unique and changes only
// together with those files.
struct Case {
  const char* name;
  std::string input;
  bool screens = false;  // compare the snapshots too
  // Null adds no COMSPEC entry to the run's environment changes.
  const char* comspec = nullptr;
};

// Input lines, the output split after every LF, the report's line numbers
// masked, and the exit status: one event per line.
std::string transcript(const std::string& input, const test_support::Result& r) {
  std::string out;
  // Cuts bytes after each LF and gives every piece its own tagged line: "1\nN\n" becomes two
  // events, and empty bytes add none.
  const auto events = [&](const char* tag, const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      std::size_t end = bytes.find('\n', at);
      // The npos test must come before the + 1: npos + 1 wraps to 0, which would send the loop
      // back to the start for text without a final LF.
      end = end == std::string::npos ? bytes.size() : end + 1;
      out += tag;
      out += test_support::c_escape(std::string_view(bytes).substr(at, end - at));
      out += '\n';
      at = end;
    }
  };
  // All input is listed before any output, so a transcript doesn't show which answer followed
  // which prompt.
  events("in|", input);
  events("out|", r.out);
  events("err|", test_support::mask_report_lines(r.err));
  out += "exit|" + std::to_string(r.status()) + "\n";
  return out;
}

// A snapshot's picture as the plain PBM of the golden files.
std::string pbm_of_png(const path& png) {
  const std::string bytes = test_support::read_file(png);
  const auto pixels =
      test_support::decode_png(std::vector<platform::u8>(bytes.begin(), bytes.end()));
  // The message takes the picture's place, so an undecodable snapshot shows up as a golden
  // mismatch that names the file.
  if (!pixels) return "not a 640 x 200 PNG: " + png.string() + "\n";
  platform::Frame frame;
  std::copy(pixels->begin(), pixels->end(), frame.pixels.begin());
  return test_support::encode_pbm(frame);
}

// Answering Y puts two lines of numbers, ends and then ticks, before the labels and title; N goes
// straight to the labels. The end_of_input_at_ cases stop at successive questions along these two
// paths.
const Case kCases[] = {
    {.name = "normal_cycle", .input = "1\nN\nTime\nAmplitude\nSine wave\n\n\n", .screens = true},
    {.name = "own_scales",
     .input = "1\nY\n0.,8.,-1.5,1.5\n2.,.5\nx\ny\nOwn scales, narrow Y\n\n\n",
     .screens = true},
    {.name = "amplitude_zero", .input = "0\nN\nt\nzero\nflat line\n\n\n", .screens = true},
    {.name = "second_cycle", .input = "1\nN\na\nb\nfirst\n\n\n-2.5\nn\nc\nd\nsecond\n\n\n"},
    {.name = "repeated_question", .input = "\n\n1\n\n N\nmaybe\n7\nno\nx\ny\nt\n\n\n"},
    {.name = "pause_command", .input = "1\nN\nx\ny\nt\ndir /w  \n\n", .comspec = "/bin/echo"},
    {.name = "bad_number", .input = "x\n"},
    {.name = "number_out_of_range", .input = "1e39\n"},
    {.name = "bad_number_in_ends", .input = "1\nY\n1.5x\n"},
    {.name = "end_of_input_at_amplitude", .input = ""},
    {.name = "ctrl_z_at_amplitude", .input = "\x1a\n"},
    {.name = "end_of_input_at_question", .input = "1\n"},
    {.name = "end_of_input_at_ends", .input = "1\nY\n"},
    {.name = "end_of_input_at_ticks", .input = "1\nY\n0.,1.,0.,1.\n"},
    {.name = "end_of_input_at_x_label", .input = "1\nN\n"},
    {.name = "end_of_input_at_y_label", .input = "1\nN\nx\n"},
    {.name = "end_of_input_at_title", .input = "1\nN\nx\ny\n"},
    {.name = "end_of_input_at_pause", .input = "1\nN\nx\ny\nt\n"},
};

// The parameter is the program's name, so one test instance goes through all the cases of one
// program.
class DemoPrograms : public testing::TestWithParam<const char*> {};

TEST_P(DemoPrograms, MatchGoldenTranscriptsAndScreens) {
  const std::string program = GetParam();
  for (const Case& c : kCases) {
    SCOPED_TRACE(program + " " + c.name);
    const test_support::ScratchDir scratch("demo-" + program + "-" + c.name);
    const path snapshots = scratch / "snapshots";
    test_support::EnvChanges env;
    if (c.screens) env["WABRIN_SNAPSHOTS"] = snapshots.string();
    if (c.comspec) env["COMSPEC"] = c.comspec;
    const test_support::Result r =
        test_support::run(test_support::built_program(program), c.input, {.env = env});
    // Every run ends at a console read that fails: the programs have no other end.
    EXPECT_EQ(r.status(), 1);
    test_support::expect_golden("tests/golden/transcripts/" + program + "/" + c.name + ".txt",
                                transcript(c.input, r));
    if (!c.screens) continue;
    std::vector<path> files;
    // Iterating over a missing folder would throw; skipping it leaves the list empty for the
    // assertion below to report.
    if (fs::exists(snapshots))
      for (const auto& entry : fs::directory_iterator(snapshots)) files.push_back(entry.path());
    // Directory order is unspecified; sorting keeps mismatches in the same order from run to run.
    std::sort(files.begin(), files.end());
    // A failed ASSERT leaves the test body, so this program's remaining cases are not run.
    ASSERT_FALSE(files.empty()) << "no snapshots written";
    // Golden screens of this case that the run did not produce: stale when
    // updating, missing snapshots otherwise.
    const std::string prefix = program + "_" + c.name + "_";
    const path golden_dir = path(WABRIN_SOURCE_DIR) / "tests/golden/screens/demo";
    if (fs::exists(golden_dir)) {
      for (const auto& entry : fs::directory_iterator(golden_dir)) {
        const std::string name = entry.path().filename().string();
        // The underscore after the program name keeps wabrin from claiming the screens of wabrin1.
        if (!name.starts_with(prefix)) continue;
        const std::string number = entry.path().stem().string().substr(prefix.size());
        // Golden pictures are stored as PBM but snapshots are PNG, so wabrin_own_scales_N.pbm is
        // matched with screen-N.png; text screens keep .txt.
        const std::string ext = entry.path().extension() == ".pbm" ? ".png" : ".txt";
        if (fs::exists(snapshots / ("screen-" + number + ext))) continue;
        if (test_support::updating_goldens()) {
          fs::remove(entry.path());
        } else {
          ADD_FAILURE() << "no snapshot for golden screen " << entry.path().string();
        }
      }
    }
    for (const path& file : files) {
      const std::string stem = "tests/golden/screens/demo/" + program + "_" + c.name + "_" +
                               file.stem().string().substr(std::string("screen-").size());
      // Comparing decoded pixels keeps the golden file independent of how the PNG was compressed.
      if (file.extension() == ".png") test_support::expect_golden(stem + ".pbm", pbm_of_png(file));
      if (file.extension() == ".txt")
        test_support::expect_golden(stem + ".txt", test_support::read_file(file));
    }
  }
}

// These strings select the executable and also form golden paths, so renaming a program means
// moving its golden files.
INSTANTIATE_TEST_SUITE_P(Both, DemoPrograms, testing::Values("wabrin", "wabrin1"));

}  // namespace
