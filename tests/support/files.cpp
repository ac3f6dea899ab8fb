/*
 * Gives tests whole-file reads and writes and a scratch folder that lasts as long as its object,
 * with the process id in temporary names.
 */
#include "tests/support/files.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace test_support {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const fs::path& path, std::string_view bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  const fs::path temporary = path.string() + ".new-" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Runs after the block has closed the stream, so every buffered byte is written before the file
  // takes its final name.
  fs::rename(temporary, path);
}

ScratchDir::ScratchDir(std::string_view name)
    : path_(fs::path(WABRIN_BINARY_DIR) / "test-scratch" /
            (std::string(name) + "-" + std::to_string(::getpid()))) {
  fs::remove_all(path_);
  fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ignored);
}

}  // namespace test_support
