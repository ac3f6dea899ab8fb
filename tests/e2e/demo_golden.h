#pragma once
// Running a built demonstration program on files, and comparing what it
// wrote with golden files. A mismatch leaves NAME.actual and NAME.diff in
// the build tree; UPDATE_GOLDEN=1 in the environment writes the golden file
// instead. The tests never update a golden file on their own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace demo_e2e {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void spill(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Run {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `program` with `input` on its standard input and standard output
// and error on files: pipes in the program's eyes, never a terminal.
// `environment` entries set (a value) or unset (nullopt) variables.
inline Run run_program(const std::string& program, const std::string& input,
                       const std::map<std::string, std::optional<std::string>>& environment,
                       const fs::path& scratch, std::vector<std::string> args = {}) {
  fs::create_directories(scratch);
  const fs::path in = scratch / "stdin";
  const fs::path out = scratch / "stdout";
  const fs::path err = scratch / "stderr";
  spill(in, input);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    if (!environment.contains(name) && !name.starts_with("WABRIN_")) env.push_back(entry);
  }
  for (const auto& [name, value] : environment)
    if (value) env.push_back(name + "=" + *value);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = program;
  std::vector<char*> argv{path.data()};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const int fd_in = open(in.c_str(), O_RDONLY);
    const int fd_out = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int fd_err = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd_in < 0 || fd_out < 0 || fd_err < 0) _exit(126);
    dup2(fd_in, 0);
    dup2(fd_out, 1);
    dup2(fd_err, 2);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  Run r;
  int raw = 0;
  if (pid > 0 && waitpid(pid, &raw, 0) == pid)
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

inline bool updating() {
  const char* v = std::getenv("UPDATE_GOLDEN");
  return v != nullptr && std::string(v) == "1";
}

// Compares `actual` with the golden file `relative` (under tests/golden).
inline void expect_golden(const std::string& relative, const std::string& actual) {
  const fs::path golden = fs::path(WABRIN_SOURCE_DIR) / "tests/golden" / relative;
  const fs::path mirror = fs::path(WABRIN_BINARY_DIR) / "golden" / relative;
  if (updating()) {
    if (!fs::exists(golden) || slurp(golden) != actual) spill(golden, actual);
    return;
  }
  if (fs::exists(golden) && slurp(golden) == actual) {
    fs::remove(mirror.string() + ".actual");
    fs::remove(mirror.string() + ".diff");
    return;
  }
  const fs::path actual_path = mirror.string() + ".actual";
  const fs::path diff_path = mirror.string() + ".diff";
  spill(actual_path, actual);
  const std::string command = "diff -u '" + golden.string() + "' '" + actual_path.string() +
                              "' > '" + diff_path.string() + "' 2>&1";
  [[maybe_unused]] const int ignored = std::system(command.c_str());
  ADD_FAILURE() << (fs::exists(golden) ? "differs from " : "missing golden file ")
                << golden.string() << "\n  actual: " << actual_path.string()
                << "\n  diff:   " << diff_path.string()
                << "\n  (UPDATE_GOLDEN=1 accepts the actual output)";
}

}  // namespace demo_e2e
