// The snapshot folder as another user of a shared folder would attack it:
// planted links, names taken under our feet, leftovers, a disk that is full.

#include "platform/present/snapshot_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/present/snapshot_presenter.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using Scratch = test_support::ScratchDir;
using test_support::read_file;
using test_support::write_file;

// A folder of its own under the build tree, removed again at the end.

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::unique_ptr<platform::SnapshotFolder> open_folder(const fs::path& dir) {
  std::string error;
  auto folder = platform::SnapshotFolder::open(dir.string(), error);
  EXPECT_TRUE(folder) << error;
  return folder;
}

TEST(SnapshotFolder, PlantedLinksAreNeverFollowedAndNothingOfAnyoneElseIsReplaced) {
  // The canary lives in another folder: the file an attacker wants replaced.
  const Scratch victim("snapshot-folder-victim");
  const Scratch shared("snapshot-folder-shared");
  const fs::path canary = victim.path() / "important.txt";
  write_file(canary, "precious\n");
  const fs::path dir = shared.path();
  // Every name an earlier version used, and the first names of a run.
  for (const char* name : {"screen-0001.png.tmp", "screen-0001.txt.tmp", ".wabrin-write-test",
                           "screen-0001.png", "screen-0001.txt"})
    fs::create_symlink(canary, dir / name);
  // A dangling link must not be created through either.
  fs::create_symlink(victim.path() / "new-file", dir / "screen-0002.txt");

  auto folder = open_folder(dir);
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->next_number(), 3u);
  // Taken after start-up, as a racing attacker would: the picture's name,
  // then (for the next number) only the cells' name.
  fs::create_symlink(canary, dir / "screen-0003.png");
  fs::create_symlink(canary, dir / "screen-0004.txt");
  std::string error;
  EXPECT_EQ(folder->write_pair("PNG", "cells\n", error), 5u) << error;
  EXPECT_EQ(folder->write_pair("PNG2", "cells2\n", error), 6u) << error;

  EXPECT_EQ(read_file(canary), "precious\n");
  EXPECT_FALSE(fs::exists(victim.path() / "new-file"));
  for (const char* name :
       {"screen-0001.png.tmp", "screen-0001.txt.tmp", ".wabrin-write-test", "screen-0001.png",
        "screen-0001.txt", "screen-0003.png", "screen-0004.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(fs::is_symlink(dir / name));
    EXPECT_EQ(fs::read_symlink(dir / name), canary);
  }
  EXPECT_EQ(fs::read_symlink(dir / "screen-0002.txt"), victim.path() / "new-file");
  EXPECT_FALSE(fs::exists(dir / "screen-0004.png")) << "the half pair was taken away again";
  EXPECT_EQ(read_file(dir / "screen-0005.png"), "PNG");
  EXPECT_EQ(read_file(dir / "screen-0005.txt"), "cells\n");
  EXPECT_EQ(read_file(dir / "screen-0006.txt"), "cells2\n");
  EXPECT_FALSE(fs::is_symlink(dir / "screen-0005.png"));
  // No temporary is left behind.
  for (const std::string& name : names_in(dir))
    EXPECT_FALSE(name.ends_with(".tmp") && name[0] == '.') << name;
}

TEST(SnapshotFolder, NumberingContinuesAfterTheHighestPictureAlreadyThere) {
  struct Row {
    std::vector<std::string> present;
    unsigned long long next;
  };
  const Row rows[] = {
      {{}, 1},
      {{"screen-0003.png", "screen-0007.txt", "notes.txt"}, 8},
      {{"screen-9999.png"}, 10000},
      {{"screen-12345.txt"}, 12346},
      // Not ours: another extension, no digits, letters, too many digits.
      {{"screen-0042.jpg", "screen-.png", "screen-00x1.png", "screen-1234567890.png"}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.present));
    const Scratch scratch("snapshot-folder-numbering");
    for (const std::string& name : row.present) write_file(scratch.path() / name, "theirs:" + name);
    auto folder = open_folder(scratch.path());
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->next_number(), row.next);
    std::string error;
    EXPECT_EQ(folder->write_pair("p", "t", error), row.next) << error;
    for (const std::string& name : row.present)
      EXPECT_EQ(read_file(scratch.path() / name), "theirs:" + name);
  }
}

TEST(SnapshotFolder, TwoRunsIntoOneFolderKeepBothRunsPictures) {
  const Scratch scratch("snapshot-folder-two-runs");
  platform::Frame frame;
  frame.mode = 6;
  std::string error;
  for (int run = 0; run < 2; ++run) {
    auto presenter = platform::SnapshotPresenter::open(scratch.path().string(), error);
    ASSERT_TRUE(presenter) << error;
    frame.pixels[static_cast<std::size_t>(run)] = 1;
    presenter->present(frame, platform::SyncReason::before_read);
    presenter->present(frame, platform::SyncReason::mode_change);
    EXPECT_EQ(presenter->written(), 2);
    EXPECT_EQ(presenter->error(), "");
  }
  EXPECT_EQ(names_in(scratch.path()),
            (std::vector<std::string>{"screen-0001.png", "screen-0001.txt", "screen-0002.png",
                                      "screen-0002.txt", "screen-0003.png", "screen-0003.txt",
                                      "screen-0004.png", "screen-0004.txt"}));
  EXPECT_NE(read_file(scratch.path() / "screen-0001.png"),
            read_file(scratch.path() / "screen-0003.png"));
}

// The number of a process that has ended and been reaped.
pid_t dead_pid() {
  test_support::Process child("true", test_support::Channel::pipes);
  child.wait_exit();
  return child.pid();
}

void make_old(const fs::path& path) {
  const timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
  ::lutimes(path.c_str(), old);
}

TEST(SnapshotFolder, OnlyCertainlyOwnDeadLeftoversAreRemovedAtStart) {
  const Scratch scratch("snapshot-folder-leftovers");
  const Scratch elsewhere("snapshot-folder-leftovers-canary");
  const fs::path dir = scratch.path();
  const fs::path canary = elsewhere.path() / "canary";
  write_file(canary, "keep");
  const std::string dead = std::to_string(dead_pid());
  const std::string hex = "0123456789abcdef";
  struct Row {
    std::string name;
    bool link = false;
    bool old = true;
    bool removed = false;
  };
  const Row rows[] = {
      {.name = ".wabrin-" + dead + "-" + hex + ".tmp", .removed = true},
      // Its process still runs (init never ends).
      {.name = ".wabrin-1-" + hex + ".tmp"},
      // Written a moment ago: may be a live run we cannot see.
      {.name = ".wabrin-" + dead + "-fedcba9876543210.tmp", .old = false},
      // A link planted under our pattern: neither followed nor removed.
      {.name = ".wabrin-" + dead + "-00000000000000aa.tmp", .link = true},
      // Names that are not quite ours.
      {.name = ".wabrin-" + dead + "-" + hex + ".tmpx"},
      {.name = ".wabrin-" + dead + "-0123.tmp"},
      {.name = "screen-0001.png.tmp"},
      {.name = ".wabrin-write-test"},
  };
  for (const Row& row : rows) {
    if (row.link) {
      fs::create_symlink(canary, dir / row.name);
    } else {
      write_file(dir / row.name, "x");
    }
    if (row.old) make_old(dir / row.name);
  }
  // A second name for a file of ours: someone else may hold it.
  write_file(dir / "held", "y");
  const std::string linked = ".wabrin-" + dead + "-1111111111111111.tmp";
  fs::create_hard_link(dir / "held", dir / linked);
  make_old(dir / linked);

  ASSERT_TRUE(open_folder(dir));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(!fs::exists(fs::symlink_status(dir / row.name)), row.removed);
  }
  EXPECT_TRUE(fs::exists(dir / linked));
  EXPECT_EQ(read_file(canary), "keep");
}

TEST(SnapshotFolder, StartUpCheckFailsWhereAWholePairCannotBeWritten) {
  // A file size limit stands in for a full disk: an empty test file would
  // still be created, a pair's worth of bytes is not.
  const Scratch scratch("snapshot-folder-full");
  const test_support::Result r = test_support::run_in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const auto folder = platform::SnapshotFolder::open(scratch.path().string(), error);
    const bool said = error.find("WABRIN_SNAPSHOTS") != std::string::npos &&
                      error.find(scratch.path().string()) != std::string::npos;
    return folder == nullptr && said ? 0 : 1;
  });
  EXPECT_EQ(r.status(), 0) << "the check passed on a folder that cannot take a pair";
  EXPECT_TRUE(names_in(scratch.path()).empty()) << "the check left its file behind";
}

TEST(SnapshotFolder, HostileFolderNameIsShownEscaped) {
  const Scratch scratch("snapshot-folder-hostile-name");
  const fs::path file = scratch.path() / "plain\x1b]0;pwned\a";
  write_file(file, "x");
  std::string error;
  EXPECT_FALSE(platform::SnapshotFolder::open(file.string(), error));
  EXPECT_EQ(error.find('\x1b'), std::string::npos) << error;
  EXPECT_EQ(error.find('\a'), std::string::npos) << error;
  EXPECT_NE(error.find("plain\\x1b]0;pwned\\x07"), std::string::npos) << error;
}

}  // namespace
