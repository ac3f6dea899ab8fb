#include "platform/present/snapshot_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "common/escape.h"
#include "platform/host/write_all.h"

namespace platform {
namespace {

using common::u64;

// The largest pair a snapshot writes: a PNG of 640 x 200 one-bit pixels
// that does not compress at all is 200 rows of 81 bytes in stored deflate
// blocks, 16 200 bytes and under 200 of headers, chunks and checksums; the
// cell text is 25 lines of 81 bytes, 2 025. 20 KiB holds both.
constexpr std::size_t kLargestPairBytes = 20 * 1024;

// Names taken by someone else after start-up are skipped; this many in a
// row means the folder is being filled faster than we can find a gap.
constexpr int kAttempts = 1000;

// A leftover temporary younger than this may belong to a run we cannot see
// (another PID namespace on the same folder): a live one lasts milliseconds.
constexpr std::time_t kLeftoverAgeSeconds = 60;

std::string errno_text() { return std::strerror(errno); }

std::string shown(const std::string& dir) { return "'" + common::escaped(dir) + "'"; }

bool all_of(std::string_view s, bool (*pred)(char)) {
  for (const char c : s)
    if (!pred(c)) return false;
  return !s.empty();
}
bool decimal_digit(char c) { return c >= '0' && c <= '9'; }
bool hex_digit(char c) { return decimal_digit(c) || (c >= 'a' && c <= 'f'); }

u64 random_word() {
  u64 word = 0;
  if (::getrandom(&word, sizeof word, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof word))
    return word;
  // No entropy yet (very early boot): O_EXCL still keeps us safe, the name
  // is only less hard to guess.
  static u64 counter = 0;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return (static_cast<u64>(now.tv_nsec) << 20) ^ static_cast<u64>(now.tv_sec) ^
         (static_cast<u64>(::getpid()) << 40) ^ ++counter * 0x9E3779B97F4A7C15u;
}

std::string temporary_name() {
  char name[64];
  std::snprintf(name, sizeof name, "%.*s%ld-%016llx.tmp",
                static_cast<int>(SnapshotFolder::kTemporaryPrefix.size()),
                SnapshotFolder::kTemporaryPrefix.data(), static_cast<long>(::getpid()),
                static_cast<unsigned long long>(random_word()));
  return name;
}

// The PID in a name of ours, ".wabrin-PID-RANDOM.tmp"; 0 for any other name.
long temporary_pid(std::string_view name) {
  if (!name.starts_with(SnapshotFolder::kTemporaryPrefix) || !name.ends_with(".tmp")) return 0;
  name.remove_prefix(SnapshotFolder::kTemporaryPrefix.size());
  name.remove_suffix(4);
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos || dash > 9) return 0;
  const std::string_view pid = name.substr(0, dash);
  const std::string_view random = name.substr(dash + 1);
  if (!all_of(pid, decimal_digit) || random.size() != 16 || !all_of(random, hex_digit)) return 0;
  return std::stol(std::string(pid));
}

bool process_gone(long pid) {
  // This process has made no temporary yet: one with its PID is an earlier one's.
  if (pid == static_cast<long>(::getpid())) return true;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

std::string base_name(u64 number) {
  char name[32];
  std::snprintf(name, sizeof name, "screen-%04llu", static_cast<unsigned long long>(number));
  return name;
}

}  // namespace

u64 snapshot_number(std::string_view name) {
  if (!name.starts_with("screen-") || !(name.ends_with(".png") || name.ends_with(".txt"))) return 0;
  const std::string_view digits = name.substr(7, name.size() - 11);
  // More digits than any run of ours reaches: not ours, and not a reason to
  // make every later name that long.
  if (digits.size() > 9 || !all_of(digits, decimal_digit)) return 0;
  return std::stoull(std::string(digits));
}

std::unique_ptr<SnapshotFolder> SnapshotFolder::open(const std::string& dir, std::string& error) {
  if (dir.empty()) {
    error = "WABRIN_SNAPSHOTS is empty; set it to a folder for the snapshots";
    return nullptr;
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const std::string why = ec ? ec.message() : errno == ENOTDIR ? "not a folder" : errno_text();
    error = "WABRIN_SNAPSHOTS: cannot create the folder " + shown(dir) + ": " + why;
    return nullptr;
  }
  std::unique_ptr<SnapshotFolder> folder(new SnapshotFolder(fd, dir));
  folder->scan();
  // Only a real write of a whole pair's worth proves the folder can take
  // snapshots: permissions, read-only mounts, a full disk and quotas all
  // show up here, not after the dialogue.
  std::string temporary;
  std::string why;
  bool taken = false;
  const std::string moved = temporary_name();
  if (!folder->write_temporary(std::string(kLargestPairBytes, '\0'), temporary, why)) {
    error = "WABRIN_SNAPSHOTS: " + why;
    return nullptr;
  }
  const bool placed = folder->place(temporary, moved, taken, why);
  ::unlinkat(fd, (placed ? moved : temporary).c_str(), 0);
  if (!placed) {
    error = "WABRIN_SNAPSHOTS: " + why;
    return nullptr;
  }
  return folder;
}

SnapshotFolder::~SnapshotFolder() { ::close(fd_); }

void SnapshotFolder::scan() {
  const int listing = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return;
  }
  const std::time_t now = std::time(nullptr);
  u64 highest = 0;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view name = entry->d_name;
    highest = std::max(highest, snapshot_number(name));
    const long pid = temporary_pid(name);
    if (pid <= 0) continue;
    struct stat st {};
    if (::fstatat(fd_, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
        now - st.st_mtime >= kLeftoverAgeSeconds && process_gone(pid))
      ::unlinkat(fd_, entry->d_name, 0);
  }
  ::closedir(entries);
  next_ = highest + 1;
}

bool SnapshotFolder::write_temporary(std::string_view bytes, std::string& name,
                                     std::string& error) {
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 16; ++tries) {
    name = temporary_name();
    fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = "cannot write into the folder " + shown(dir_) + ": " + errno_text();
    return false;
  }
  const int failed = write_all(fd, bytes);
  const bool closed = ::close(fd) == 0;
  if (failed != 0 || !closed) {
    error = "writing into the folder " + shown(dir_) +
            " failed: " + std::strerror(failed != 0 ? failed : errno);
    ::unlinkat(fd_, name.c_str(), 0);
    return false;
  }
  return true;
}

bool SnapshotFolder::place(const std::string& temporary, const std::string& name, bool& taken,
                           std::string& error) {
  taken = false;
  if (::renameat2(fd_, temporary.c_str(), fd_, name.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
    // A file system that cannot rename without replacing: a second link
    // also fails on a name that exists.
    if (::linkat(fd_, temporary.c_str(), fd_, name.c_str(), 0) == 0) {
      ::unlinkat(fd_, temporary.c_str(), 0);
      return true;
    }
  }
  if (errno == EEXIST) {
    taken = true;
  } else {
    error = "cannot name a file in the folder " + shown(dir_) + ": " + errno_text();
  }
  return false;
}

u64 SnapshotFolder::write_pair(std::string_view png, std::string_view text, std::string& error) {
  std::string png_temporary;
  std::string text_temporary;
  const auto drop = [&] {
    if (!png_temporary.empty()) ::unlinkat(fd_, png_temporary.c_str(), 0);
    if (!text_temporary.empty()) ::unlinkat(fd_, text_temporary.c_str(), 0);
  };
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string base = base_name(next_++);
    const std::string png_name = base + ".png";
    const std::string text_name = base + ".txt";
    if ((png_temporary.empty() && !write_temporary(png, png_temporary, error)) ||
        (text_temporary.empty() && !write_temporary(text, text_temporary, error))) {
      drop();
      return 0;
    }
    bool taken = false;
    if (!place(png_temporary, png_name, taken, error)) {
      if (taken) continue;
      drop();
      return 0;
    }
    png_temporary.clear();
    if (!place(text_temporary, text_name, taken, error)) {
      // The picture is ours and without its cells: take it away again and
      // try the next number with a fresh copy.
      ::unlinkat(fd_, png_name.c_str(), 0);
      if (taken) continue;
      drop();
      return 0;
    }
    return next_ - 1;
  }
  drop();
  error = "no free screen-NNNN name in the folder " + shown(dir_) + " after " +
          std::to_string(kAttempts) + " tries";
  return 0;
}

}  // namespace platform
