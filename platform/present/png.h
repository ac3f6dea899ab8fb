#pragma once
// Snapshots of the screen as files: the picture as a one-bit greyscale PNG
// (lit pixels white) and the cell log as 25 lines of 80 characters. The
// encoders are pure; SnapshotPresenter writes numbered pairs of files into
// a folder, each file under a temporary name first and then renamed, so a
// reader never sees half a file.
//
// The PBM form (plain P1, one pixel row per text line) is for golden files
// that read well in a diff.

#include <optional>
#include <string>
#include <vector>

#include "platform/screen/screen.h"

namespace platform {

// 640 x 200, bit depth 1, greyscale, no interlace. Empty if libpng fails.
std::vector<u8> encode_png(const Frame& frame);

// The pixels of a 640 x 200 greyscale PNG of any bit depth, 1 where the
// sample is non-zero; nullopt for anything else. For tests and tools.
std::optional<std::vector<u8>> decode_png(const std::vector<u8>& bytes);

// "P1\n640 200\n" and one line of 640 digits per pixel row.
std::string encode_pbm(const Frame& frame);
// The pixels of a plain PBM of 640 x 200, nullopt if it is anything else.
std::optional<std::vector<u8>> decode_pbm(const std::string& text);

// 25 lines of 80 characters, each ending in LF: the cell log, a blank where
// nothing was written and '?' for a code outside 32-126.
std::string cell_text(const Frame& frame);

// Writes `bytes` to `path` atomically: a temporary file beside it, then a
// rename. False and a message in `error` on failure (the temporary is removed).
bool write_file_atomically(const std::string& path, const std::string& bytes, std::string& error);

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
