#pragma once
// A console::Host for tests: input given as lines (or raw bytes), the two
// "is a terminal" facts chosen by the test, and a transcript of everything
// that happened, in order, one event per line:
//
//   in|3.5\r\n          bytes handed to the console by one read_line
//   out| AMPLITUDE...   bytes written to standard output
//   err|\r\nvorne(...   bytes written to standard error
//   run|/bin/sh|-c|dir  a command started by the pause (program and arguments)
//
// Bytes are shown with C escapes (\r \n \t \f \b \\ and \ooo for any other
// byte outside printable ASCII). Consecutive writes to one stream are joined,
// and a written event is split after every LF, so a transcript line never
// holds more than one output line and does not depend on how the console
// chunks its writes.

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/host.h"

namespace test_support {

struct Terminals {
  bool input = false;   // standard input is a terminal
  bool output = false;  // standard output is a terminal
};

class ScriptedHost final : public console::Host {
 public:
  // Each line gets the line end the console would see: CR LF when input is
  // a terminal (the host maps the typed LF), LF when it is redirected.
  explicit ScriptedHost(std::vector<std::string> lines = {}, Terminals terminals = {});

  // Appends input bytes exactly as given (no line end added): for lines
  // without a line end, binary bytes, NULs, Ctrl-Z.
  void feed(std::string_view bytes);
  // Appends one line with the line end described above.
  void feed_line(std::string_view text);
  // The next read_line reports a failure of the operating system.
  void fail_next_read() { fail_next_read_ = true; }

  void set_environment(std::string name, std::string value) { environment_[name] = value; }
  // The exit status run_command reports (default 0).
  void set_command_status(int status) { command_status_ = status; }

  // console::Host
  console::ReadStatus read_line(std::string& line, std::size_t max) override;
  void write(console::Stream stream, std::string_view bytes) override;
  void flush() override {
    ++flushes_;
    unflushed_ = false;
  }
  bool is_terminal(console::Stream stream) const override;
  int run_command(const std::string& program, std::span<const std::string> args) override;
  std::optional<std::string> environment(std::string_view name) const override;

  // The interleaved transcript described above, each line ending in "\n".
  std::string transcript() const;
  // All bytes written to one stream, unescaped.
  const std::string& output() const { return output_; }
  const std::string& error() const { return error_; }
  // Input bytes not yet read.
  std::string_view unread() const { return std::string_view(input_).substr(read_pos_); }
  // Commands started, each as program followed by its arguments.
  const std::vector<std::vector<std::string>>& commands() const { return commands_; }
  int flushes() const { return flushes_; }
  // Whether every byte written had been flushed when the last command
  // started (a real host must not let the child's output overtake ours).
  bool flushed_before_last_command() const { return flushed_at_command_; }

 private:
  struct Event {
    char kind;  // 'i', 'o', 'e', 'r'
    std::string bytes;
  };
  void record(char kind, std::string_view bytes);

  std::string input_;
  std::size_t read_pos_ = 0;
  Terminals terminals_;
  bool fail_next_read_ = false;
  std::map<std::string, std::string, std::less<>> environment_;
  int command_status_ = 0;
  std::vector<std::vector<std::string>> commands_;
  std::vector<Event> events_;
  std::string output_;
  std::string error_;
  int flushes_ = 0;
  bool unflushed_ = false;
  bool flushed_at_command_ = false;
};

// C escapes of bytes as used in transcripts.
std::string c_escape(std::string_view bytes);

// Replaces the line number of every fatal report, "name(123) : run-time
// error", by "(#)", so golden transcripts survive edits to the source.
std::string mask_report_lines(std::string_view text);

}  // namespace test_support
