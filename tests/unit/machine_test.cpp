// The stand-in machine: refused settings, the one teardown, and file
// trouble folded into the exit status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "platform/machine.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "video/bios.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

using Settings = std::map<std::string, std::string, std::less<>>;

class MachineTest : public testing::Test {
 protected:
  // A machine with no view and snapshots into `shots`, in graphics mode
  // already: its end writes one picture. nullptr (and a failure) when it
  // does not start.
  std::unique_ptr<Machine> start_graphing(const fs::path& shots) const {
    std::string error;
    auto machine = Machine::start(
        Environment::from_map({{"WABRIN_DISPLAY", "none"}, {"WABRIN_SNAPSHOTS", shots.string()}}),
        "test", error);
    EXPECT_NE(machine, nullptr) << error;
    if (machine) machine->bios().set_mode(video::kModeGraphics);
    return machine;
  }

  // Pairs written into the snapshot folder.
  int snapshots(const fs::path& dir) const {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().extension() == ".png") ++n;
    return n;
  }

  const test_support::ScratchDir dir_{"machine_test"};
};

TEST_F(MachineTest, RefusedSettingsBuildNothing) {
  struct Row {
    Settings settings;
    std::string message_start;
  };
  const fs::path not_a_folder = dir_ / "file";
  { std::ofstream touch(not_a_folder); }
  const Row rows[] = {
      {{{"WABRIN_DISPLAY", "bogus"}}, "WABRIN_DISPLAY=bogus: not a view"},
      {{{"WABRIN_DISPLAY", "none"}, {"WABRIN_TERMINAL", "nine"}}, "WABRIN_TERMINAL=nine"},
      {{{"WABRIN_DISPLAY", "none"}, {"WABRIN_WINDOW", "1:1"}}, "WABRIN_WINDOW=1:1"},
      {{{"WABRIN_DISPLAY", "none"}, {"WABRIN_TRACE", (dir_ / "no" / "trace").string()}},
       "WABRIN_TRACE: "},
      {{{"WABRIN_DISPLAY", "none"}, {"WABRIN_SNAPSHOTS", (not_a_folder / "x").string()}},
       "WABRIN_SNAPSHOTS"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message_start);
    std::string error;
    EXPECT_EQ(Machine::start(Environment::from_map(row.settings), "test", error), nullptr);
    EXPECT_EQ(error.substr(0, row.message_start.size()), row.message_start) << error;
  }
}

TEST_F(MachineTest, FinishRunsOnceAndFoldsFileTrouble) {
  struct Row {
    const char* what;
    bool break_folder;
    int program_status;
    int want;
  };
  const Row rows[] = {
      {.what = "all written", .break_folder = false, .program_status = 0, .want = 0},
      {.what = "program failed", .break_folder = false, .program_status = 1, .want = 1},
      {.what = "snapshot lost", .break_folder = true, .program_status = 0, .want = 2},
      {.what = "both: the program's own status",
       .break_folder = true,
       .program_status = 1,
       .want = 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const fs::path shots = dir_ / "shots";
    fs::remove_all(shots);
    auto machine = start_graphing(shots);
    ASSERT_NE(machine, nullptr);
    if (row.break_folder) {
      // A file where the folder was: every later snapshot fails.
      fs::remove_all(shots);
      std::ofstream{shots};
    }
    EXPECT_FALSE(machine->files_failed());
    testing::internal::CaptureStderr();
    EXPECT_EQ(machine->finish(row.program_status), row.want);
    // A second ending (an exit handler after a fatal one) changes nothing.
    EXPECT_EQ(machine->finish(0), row.want);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(told.find("test: WABRIN_SNAPSHOTS") != std::string::npos, row.break_folder) << told;
    if (!row.break_folder) {
      // The picture as graphics mode ends, once.
      EXPECT_EQ(snapshots(shots), 1);
    }
  }
}

TEST_F(MachineTest, DestroyedUnfinishedItStillEnds) {
  const fs::path shots = dir_ / "shots";
  {
    auto machine = start_graphing(shots);
    ASSERT_NE(machine, nullptr);
  }
  EXPECT_EQ(snapshots(shots), 1);
}

// A program that leaves by exit() from deep inside (the window closed, a
// library caller's return from main) still gets its machine finished; a
// child it forked does not finish the parent's.
TEST_F(MachineTest, ExitFinishesTheMachineButNotInAForkedChild) {
  const fs::path shots = dir_ / "shots";
  EXPECT_EXIT(
      {
        auto machine = start_graphing(shots);
        if (!machine) std::_Exit(3);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(snapshots(shots), 1) << "the picture as the program ended";

  fs::remove_all(shots);
  auto machine = start_graphing(shots);
  ASSERT_NE(machine, nullptr);
  const test_support::Result child = test_support::run_in_child([]() -> int { std::exit(0); });
  EXPECT_EQ(child.status(), 0);
  EXPECT_EQ(snapshots(shots), 0) << "the child left the parent's machine alone";
  EXPECT_EQ(machine->finish(0), 0);
  EXPECT_EQ(snapshots(shots), 1);
}

}  // namespace
}  // namespace platform
