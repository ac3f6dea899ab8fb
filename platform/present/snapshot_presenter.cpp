#include "platform/present/snapshot_presenter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/present/atomic_file.h"
#include "platform/present/cell_text.h"
#include "platform/present/png.h"

namespace platform {
namespace {

std::string errno_text() { return std::strerror(errno); }

}  // namespace

bool SnapshotPresenter::prepare(const std::string& dir, std::string& error) {
  if (dir.empty()) {
    error = "WABRIN_SNAPSHOTS is empty; set it to a folder for the snapshots";
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir, ec)) {
    error = "WABRIN_SNAPSHOTS: cannot create the folder '" + dir + "'" +
            (ec ? ": " + ec.message() : std::string(": not a folder"));
    return false;
  }
  // Only a real write proves the folder can be written (permissions,
  // read-only mounts, ACLs all show up here).
  const std::string probe = dir + "/.wabrin-write-test";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "WABRIN_SNAPSHOTS: cannot write into the folder '" + dir + "': " + errno_text();
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

void SnapshotPresenter::present(const Frame& frame, SyncReason reason) {
  if (!frame.graphics()) return;
  switch (reason) {
    case SyncReason::before_read:
    case SyncReason::mode_change: snapshot(frame); break;
    case SyncReason::exit:
      if (last_serial_ != frame.serial) snapshot(frame);
      break;
    case SyncReason::mode_entered: break;
  }
}

void SnapshotPresenter::snapshot(const Frame& frame) {
  last_serial_ = frame.serial;
  // After the first failure stop trying: one clear report, not a stream of them.
  if (!error_.empty()) return;
  // Past 9999 the number simply grows a digit; names still sort by length, then value.
  char name[32];
  std::snprintf(name, sizeof name, "/screen-%04d", written_ + 1);
  const std::string base = dir_ + name;
  const std::vector<u8> png = encode_png(frame);
  if (png.empty()) {
    error_ = "WABRIN_SNAPSHOTS: the PNG encoder failed";
    return;
  }
  std::string error;
  if (!write_file_atomically(base + ".png", std::string(png.begin(), png.end()), error) ||
      !write_file_atomically(base + ".txt", cell_text(frame), error)) {
    error_ = "WABRIN_SNAPSHOTS: " + error;
    return;
  }
  ++written_;
}

}  // namespace platform
