#pragma once
// The folder the snapshots go into, which may be shared with other users
// and other runs. Nothing planted there is ever followed, truncated or
// replaced: the folder is opened once, every file is created new under an
// unpredictable temporary name beside the others (O_CREAT | O_EXCL |
// O_NOFOLLOW) and then renamed to its own name only if that name is still
// free. A run never replaces or deletes a file it did not write; its
// numbering continues after the highest screen-NNNN already there.

#include <memory>
#include <string>
#include <string_view>

#include "common/types.h"

namespace platform {

class SnapshotFolder {
 public:
  // Creates `dir` (and its parents) when missing, opens it, removes this
  // program's own temporary files that an earlier run left behind (see
  // below), finds the next number and proves that a whole pair of files of
  // the largest size a snapshot takes can be written and renamed there.
  // Null and a message in `error` otherwise.
  static std::unique_ptr<SnapshotFolder> open(const std::string& dir, std::string& error);

  ~SnapshotFolder();
  SnapshotFolder(const SnapshotFolder&) = delete;
  SnapshotFolder& operator=(const SnapshotFolder&) = delete;

  // Writes screen-NNNN.png and screen-NNNN.txt under the next number whose
  // two names are both free (a name taken meanwhile, by another run or by
  // anyone else, is skipped, never replaced). The number written, or 0 and
  // a message in `error`.
  common::u64 write_pair(std::string_view png, std::string_view text, std::string& error);

  // The number the next pair will get if its names are free.
  common::u64 next_number() const { return next_; }

  // Temporary names are ".wabrin-PID-RANDOM.tmp", RANDOM 16 hex digits.
  // A leftover one is removed at start-up only when it is certainly one of
  // ours and dead: a regular file (not a link) owned by this user with a
  // single name, whose process no longer runs, untouched for a minute.
  static constexpr std::string_view kTemporaryPrefix = ".wabrin-";

 private:
  SnapshotFolder(int fd, std::string dir) : fd_(fd), dir_(std::move(dir)) {}

  void scan();
  bool write_temporary(std::string_view bytes, std::string& name, std::string& error);
  bool place(const std::string& temporary, const std::string& name, bool& taken,
             std::string& error);

  int fd_;
  std::string dir_;
  common::u64 next_ = 1;
};

// The number of a snapshot file name, "screen-" then 1 to 9 digits then
// ".png" or ".txt"; 0 for any other name.
common::u64 snapshot_number(std::string_view name);

}  // namespace platform
