// The main of every fuzz target in builds without libFuzzer: it replays the
// files (and folders of files) named on the command line. The first byte
// of an input selects the target's variant, so each file is replayed once
// with each of the 64 selector values in front of it.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  const std::string name = std::filesystem::path(argc > 0 ? argv[0] : "fuzz").filename().string();
  std::size_t files = 0;
  for (int i = 1; i < argc; ++i) {
    std::error_code ec;
    std::vector<std::filesystem::path> paths;
    if (std::filesystem::is_directory(argv[i], ec)) {
      for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
        if (entry.is_regular_file()) paths.push_back(entry.path());
      }
    } else {
      paths.emplace_back(argv[i]);
    }
    for (const auto& path : paths) {
      std::ifstream in(path, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "%s: cannot read %s\n", name.c_str(), path.c_str());
        return 2;
      }
      std::stringstream s;
      s << in.rdbuf();
      std::string input = " " + s.str();
      for (unsigned selector = 0; selector < 64; ++selector) {
        input[0] = static_cast<char>(selector);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
      }
      ++files;
    }
  }
  std::printf("%s: %zu files replayed in 64 ways each\n", name.c_str(), files);
  return files > 0 ? 0 : 2;
}
