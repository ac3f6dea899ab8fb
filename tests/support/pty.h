#pragma once
// Runs a built program with its standard input and output on a fresh
// pseudo-terminal, so the program sees a real terminal, and lets a test type
// bytes and collect what the program writes. The terminal is set up for
// exact bytes: ECHO off (typed bytes are not written back), OPOST off (no
// LF to CR LF mapping on output), ICANON on (input arrives line by line, as
// typed), ISIG, IXON, IEXTEN and the input CR/LF mappings off, so Ctrl-Z,
// Ctrl-C and friends reach the program as plain bytes. Ctrl-D at the start
// of a line is end of input.
//
// Standard error goes to a separate pipe by default, so a test can check the
// fatal report's bytes on their own.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

struct PtyOptions {
  // Standard error on the terminal too, instead of a pipe of its own.
  bool error_on_terminal = false;
  // Environment changes for the child: a value sets, nullopt unsets.
  std::map<std::string, std::optional<std::string>> environment;
  // Working directory of the child; empty keeps the test's own.
  std::string directory;
};

class PtyProcess {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts `program` with `args` (argv[0] is the program itself). Fails the
  // calling test (ADD_FAILURE) and leaves started() false when it cannot.
  PtyProcess(const std::string& program, const std::vector<std::string>& args,
             PtyOptions options = {});
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  bool started() const { return pid_ > 0; }

  // Types bytes at the terminal.
  void send(std::string_view bytes);
  // Ctrl-D: end of input when typed at the start of a line.
  void send_end_of_input() { send("\x04"); }

  // Collects terminal output until `needle` has appeared in everything
  // collected so far, the program has closed the terminal, or the timeout
  // passes. Returns whether the needle was seen.
  bool wait_for(std::string_view needle,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

  // Waits for the program to end, collecting its output meanwhile; on
  // timeout it is killed and nullopt is returned. Otherwise the exit status
  // (128 + signal number for a signal).
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

  // Everything the program wrote to the terminal / to standard error so far.
  const std::string& output() const { return output_; }
  const std::string& error() const { return error_; }

 private:
  // Reads what arrives within `timeout`; true when some bytes came.
  bool pump(std::chrono::milliseconds timeout);
  bool closed() const { return master_ < 0 && error_fd_ < 0; }

  int master_ = -1;
  int error_fd_ = -1;
  int pid_ = -1;
  std::optional<int> status_;
  std::string output_;
  std::string error_;
};

// A program run to its end with standard input, output and error on pipes.
struct PipedRun {
  std::string output;
  std::string error;
  int status = -1;  // exit status, 128 + signal for a signal, -1 if killed on timeout
};

// Runs `program` with `args`, writes `input` to its standard input and then
// closes it, and collects both outputs until it ends. A program still running
// after `timeout` is killed. `options.error_on_terminal` is not used.
PipedRun run_piped(const std::string& program, const std::vector<std::string>& args,
                   std::string_view input, const PtyOptions& options = {},
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

#ifdef WABRIN_BIN_DIR
// The path of a built program of this build tree.
inline std::string built_program(std::string_view name) {
  return std::string(WABRIN_BIN_DIR) + "/" + std::string(name);
}
#endif

}  // namespace test_support
