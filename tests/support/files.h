#pragma once
// Files for tests: whole-file reads and writes, and scratch folders that
// clean up after themselves.

#include <filesystem>
#include <string>
#include <string_view>

namespace test_support {

// The whole file, or "" when it cannot be read.
std::string read_file(const std::filesystem::path& path);
// Creates the parent folders; replaces the file in one step.
void write_file(const std::filesystem::path& path, std::string_view bytes);

// A fresh, empty folder under build/test-scratch/, named after `name` and
// this process (ctest may run the same test binary twice at once), removed
// with everything in it when the object goes.
class ScratchDir {
 public:
  explicit ScratchDir(std::string_view name);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  operator const std::filesystem::path&() const { return path_; }  // NOLINT: a folder is its path
  std::string string() const { return path_.string(); }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
