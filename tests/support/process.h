#pragma once
// The one way tests start a process: a program with its standard streams
// on pipes or on a fresh pseudo-terminal, one result type, a timeout on
// every wait, and a clean environment.
//
// The child's environment is this process's minus every setting that
// steers the programs or the views (see `is_scrubbed`), plus what the test
// sets in `Options::env`. It is built before the fork; the child only
// rearranges descriptors and calls execve. Every child gets a session and
// process group of its own (killed whole on a timeout and on destruction),
// inherits no descriptor but its three standard ones, and dies with the
// test if the test dies first (strictly: with the thread that started it,
// so start processes from the test's own thread).
//
// Standard output and standard error are read together, as they come, so a
// program that fills one while the test waits on the other cannot stall.

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

using std::chrono::milliseconds;

// Long enough for the sanitizer build on a loaded machine; a wait only
// lasts this long when a test is about to fail.
inline constexpr milliseconds kWait{20000};
// A whole run with piped input.
inline constexpr milliseconds kRunTimeout{60000};

// How an ended (or not ended) program went.
struct Result {
  std::string out;         // standard output; on a terminal, everything written to it
  std::string err;         // standard error (empty when it went to the terminal)
  int exit_code = -1;      // the exit status when it exited, -1 otherwise
  int signal = 0;          // the signal that ended it, 0 when it exited
  bool timed_out = false;  // still running at the deadline: killed by the harness
  bool started = false;    // false when the program could not be started at all

  // The shell's view: the exit status, 128 + the signal, or -1 when the
  // program never ran or was killed on a timeout.
  int status() const {
    if (timed_out || !started) return -1;
    return signal != 0 ? 128 + signal : exit_code;
  }
};

enum class Channel {
  pipes,     // standard input, output and error on three pipes
  terminal,  // standard input and output (and error, if asked) on a pseudo-terminal
};

enum class TerminalMode {
  // Exact bytes both ways: no echo, no LF to CR LF on output, no signal
  // keys; input still arrives line by line, Ctrl-D at the start of a line
  // is end of input.
  exact,
  // The pseudo-terminal as the kernel sets it up, like a person's terminal:
  // echo, output processing, signal keys.
  cooked,
};

// A change to the clean environment: a value sets, nullopt unsets.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// Where a standard descriptor of a child on pipes comes from, for the tests
// of programs in surroundings they do not own. The default is a pipe of the
// harness, read into Result::out and Result::err.
struct Redirect {
  enum class Kind {
    pipe,    // a pipe of the harness
    path,    // a path opened in the child: read-only for standard input,
             // write-only for the outputs (created and emptied if `create`)
    closed,  // not open at all
    gone,    // an output pipe whose reader has already gone; the child
             // ignores SIGPIPE, so its writes fail with EPIPE
  };
  Kind kind = Kind::pipe;
  std::filesystem::path path{};
  bool create = false;

  // An output collected in a file the test reads afterwards.
  static Redirect file(std::filesystem::path p) { return {Kind::path, std::move(p), true}; }
  // A path as it is: a file to read, /dev/full, a folder.
  static Redirect existing(std::filesystem::path p) { return {Kind::path, std::move(p), false}; }
  static Redirect closed() { return {Kind::closed, {}, false}; }
  static Redirect reader_gone() { return {Kind::gone, {}, false}; }
};

struct Options {
  std::vector<std::string> args{};    // after argv[0], which is the program itself
  EnvChanges env{};                   // over the clean environment
  std::filesystem::path directory{};  // the child's working directory; empty keeps ours
  // On pipes only: standard input, output and error.
  Redirect input{};
  Redirect output{};
  Redirect error{};
  // A limit on the size of every file the child writes (0: none), standing
  // in for a full disk; the child ignores SIGXFSZ, so such writes fail.
  long max_file_bytes = 0;
  // On a terminal only.
  TerminalMode terminal_mode = TerminalMode::exact;
  bool error_on_terminal = false;  // standard error on the terminal too, not a pipe
  int columns = 80;
  int rows = 25;
};

// Whether a variable of the inherited environment is left out of every
// child's: each WABRIN_* and SDL_* setting, COMSPEC, the desktop (DISPLAY,
// WAYLAND_DISPLAY) and what describes the test's own terminal (TERM,
// TERM_PROGRAM, TMUX, COLORTERM, ...).
bool is_scrubbed(std::string_view name);

// The environment a child starts from with `changes` applied, as NAME=value.
std::vector<std::string> child_environment(const EnvChanges& changes = {});

// Removes every scrubbed variable from this process's own environment.
// The test main does it once, before any test runs, so that tests calling
// the platform in-process see no inherited setting either.
void scrub_own_environment();

// A program on PATH (a name without a slash), or "" when there is none.
std::string find_program(std::string_view name);

#ifdef WABRIN_BIN_DIR
// The path of a built program of this build tree.
inline std::string built_program(std::string_view name) {
  return std::string(WABRIN_BIN_DIR) + "/" + std::string(name);
}
#endif

// A running program. Every wait has a timeout; a send or an exit wait that
// runs out fails the calling test with what the program wrote so far.
class Process {
 public:
  // `program` is a path, or a name looked up on PATH. When it cannot be
  // started, started() is false and the test has failed.
  Process(const std::string& program, Channel channel, Options options = {});
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0 && !result_.has_value(); }

  // Writes bytes to the program's standard input (types them, on a
  // terminal), reading its output meanwhile.
  void send(std::string_view bytes, milliseconds timeout = kWait);
  // Ctrl-D: end of input when typed at the start of a terminal line.
  void send_end_of_input() { send("\x04"); }
  // Closes standard input (on pipes; on a terminal, types Ctrl-D).
  void close_input();

  // Reads until `needle` appears in the output at or after `from`; false
  // when the program closed its output or the timeout passed first.
  bool wait_for(std::string_view needle, std::size_t from = 0, milliseconds timeout = kWait);
  // The same on standard error.
  bool wait_for_error(std::string_view needle, std::size_t from = 0, milliseconds timeout = kWait);
  // Reads until `ready()` holds (asked after every read and at least every
  // 20 ms); false on timeout.
  bool wait_until(const std::function<bool()>& ready, milliseconds timeout = kWait);

  // Sends a signal to the program alone (not its process group).
  void signal(int number);

  // Waits for the end, reading meanwhile, and collects the rest of the
  // output. On timeout the process group is killed and timed_out is set.
  const Result& wait_exit(milliseconds timeout = kWait);

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

  // On a terminal: its settings as the program leaves them now, and as they
  // were before it started; and a new window size (the program gets SIGWINCH).
  termios terminal_settings() const;
  const termios& initial_terminal_settings() const { return initial_; }
  void resize(int columns, int rows);

 private:
  // Reads and writes what is ready within `timeout_ms`; true when bytes came.
  bool pump(int timeout_ms);
  bool reap(bool block);
  void finish_output();
  void kill_group();
  void fail(const std::string& what) const;

  Channel channel_;
  pid_t pid_ = -1;
  int input_ = -1;       // pipe to standard input, or the terminal's master side
  int output_ = -1;      // pipe from standard output, or the master side again
  int error_ = -1;       // pipe from standard error
  int terminal_ = -1;    // the master side, kept open for its settings after the end
  std::string pending_;  // bytes sent but not yet written
  bool close_after_send_ = false;
  std::string out_;
  std::string err_;
  termios initial_{};
  std::optional<Result> result_;  // set once the program is reaped
  bool finished_ = false;         // and its output collected
  std::string program_;
};

// Runs `program` to its end with `input` on its standard input (then
// closed) and standard output and error on pipes.
Result run(const std::string& program, std::string_view input = {}, const Options& options = {},
           milliseconds timeout = kRunTimeout);

// Runs `body` in a forked copy of this test process and tells how the copy
// ended (its exit status is what `body` returns, unless it leaves another
// way): for code that must run with other descriptors, limits or exit paths
// than the test's own. The copy shares the test's standard streams, has
// only the thread that called this, dies with the test and is killed at
// the timeout.
Result run_in_child(const std::function<int()>& body, milliseconds timeout = kWait);

// Polls `ready()` every `interval` until it holds or `timeout` passes: for
// state outside any one process (a file appears, another program's screen).
bool eventually(const std::function<bool()>& ready, milliseconds timeout = kWait,
                milliseconds interval = milliseconds(20));

}  // namespace test_support
