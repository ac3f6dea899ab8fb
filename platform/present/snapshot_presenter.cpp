/*
 * Turns sync points into numbered snapshot pairs. present() picks the moments, and snapshot()
 * encodes the frame as PNG and cell text and hands both to the folder, which chooses the number. A
 * failure is not returned but kept in error_, which blocks later snapshots.
 */
#include "platform/present/snapshot_presenter.h"

#include <vector>

#include "platform/present/cell_text.h"
#include "platform/present/png.h"

namespace platform {

std::unique_ptr<SnapshotPresenter> SnapshotPresenter::open(const std::string& dir,
                                                           std::string& error) {
  std::unique_ptr<SnapshotFolder> folder = SnapshotFolder::open(dir, error);
  if (!folder) return nullptr;
  return std::make_unique<SnapshotPresenter>(std::move(folder));
}

void SnapshotPresenter::present(const Frame& frame, SyncReason reason) {
  if (!frame.graphics()) return;
  switch (reason) {
    case SyncReason::before_read:
    case SyncReason::mode_change: snapshot(frame); break;
    case SyncReason::exit:
      // last_serial_ is empty before the first snapshot and so differs from any serial: a first
      // graph is still written here. If a read already took serial 7 and the frame is still 7,
      // nothing is.
      if (last_serial_ != frame.serial) snapshot(frame);
      break;
    case SyncReason::mode_entered: break;
  }
}

void SnapshotPresenter::snapshot(const Frame& frame) {
  last_serial_ = frame.serial;
  // After the first failure stop trying: one clear report, not a stream of them.
  if (!error_.empty()) return;
  const std::vector<u8> png = encode_png(frame);
  if (png.empty()) {
    error_ = "WABRIN_SNAPSHOTS: the PNG encoder failed";
    return;
  }
  std::string error;
  const common::u64 number =
      folder_->write_pair(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
                          cell_text(frame), error);
  // Numbers start at 1, so 0 is free to mean failure.
  if (number == 0) {
    error_ = "WABRIN_SNAPSHOTS: " + error;
    return;
  }
  last_number_ = number;
  ++written_;
}

}  // namespace platform
