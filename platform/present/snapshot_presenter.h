#pragma once
// Snapshots of the screen as files: at each sync point that shows a graph,
// a numbered pair screen-NNNN.png (the picture) and screen-NNNN.txt (the
// cell log) in a folder. How the files get there safely, and how the
// numbering continues after what the folder already holds, is the
// SnapshotFolder's business.

#include <memory>
#include <optional>
#include <string>

#include "platform/present/snapshot_folder.h"
#include "platform/screen/screen.h"

namespace platform {

class SnapshotPresenter final : public Presenter {
 public:
  // Opens the folder (see SnapshotFolder::open); null and a message when it
  // cannot take snapshots.
  static std::unique_ptr<SnapshotPresenter> open(const std::string& dir, std::string& error);

  explicit SnapshotPresenter(std::unique_ptr<SnapshotFolder> folder) : folder_(std::move(folder)) {}

  // Writes a pair before every read while graphics mode is on, whenever a
  // graphics picture is about to be cleared by a mode set, and at exit
  // while graphics mode is on if the picture changed since the last
  // snapshot (so a program that ends in the middle of a graph leaves it
  // behind, and a normal run gets no extra pair).
  void present(const Frame& frame, SyncReason reason) override;

  // How many pairs have been written, the number of the last one (0 if
  // none), and the first failure ("" if none): reported by the launcher at
  // the end, never in the middle of the dialogue.
  int written() const { return written_; }
  common::u64 last_number() const { return last_number_; }
  const std::string& error() const { return error_; }

 private:
  void snapshot(const Frame& frame);

  std::unique_ptr<SnapshotFolder> folder_;
  int written_ = 0;
  common::u64 last_number_ = 0;
  std::optional<common::u64> last_serial_;
  std::string error_;
};

}  // namespace platform
