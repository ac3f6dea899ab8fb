#pragma once
// Snapshots of the screen as files: at each sync point that shows a graph,
// a numbered pair screen-NNNN.png (the picture) and screen-NNNN.txt (the
// cell log) in a folder, each file under a temporary name first and then
// renamed, so a reader never sees half a file.

#include <optional>
#include <string>

#include "platform/screen/screen.h"

namespace platform {

class SnapshotPresenter final : public Presenter {
 public:
  // Creates `dir` (and its parents) when missing and proves it writable by
  // creating and removing a file there. False and a message otherwise.
  static bool prepare(const std::string& dir, std::string& error);

  explicit SnapshotPresenter(std::string dir) : dir_(std::move(dir)) {}

  // Writes screen-NNNN.png and screen-NNNN.txt, NNNN from 0001 in this run
  // (a fifth digit after 9999):
  // before every read while graphics mode is on, whenever a graphics picture
  // is about to be cleared by a mode set, and at exit while graphics mode is
  // on if the picture changed since the last snapshot (so a program that
  // ends in the middle of a graph leaves it behind, and a normal run gets no
  // extra pair).
  void present(const Frame& frame, SyncReason reason) override;

  // How many pairs have been written, and the first failure ("" if none):
  // reported by the launcher at the end, never in the middle of the dialogue.
  int written() const { return written_; }
  const std::string& error() const { return error_; }

 private:
  void snapshot(const Frame& frame);

  std::string dir_;
  int written_ = 0;
  std::optional<common::u64> last_serial_;
  std::string error_;
};

}  // namespace platform
