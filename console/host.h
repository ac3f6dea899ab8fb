#pragma once
// What the console layer needs from the machine it runs on, and nothing more:
// one line from standard input, bytes to standard output or error, whether a
// standard stream is a terminal, the command interpreter, and the environment.
// platform/host implements it for real; tests use a scripted host.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace console {

enum class Stream { input, output, error };

enum class ReadStatus {
  ok,            // `line` holds at least one byte
  end_of_input,  // nothing at all could be read
  failure,       // the operating system reported an error
};

class Host {
 public:
  virtual ~Host() = default;

  // Reads from standard input up to and including the next LF, but at most
  // `max` bytes; what is not taken stays for the next call. No byte past
  // that LF is taken from the operating system. A line typed on
  // a terminal arrives ending in CR LF, as on the PC: the host maps the LF
  // that a Linux terminal delivers.
  virtual ReadStatus read_line(std::string& line, std::size_t max) = 0;

  // The console has taken every line it needs for now: a read statement or
  // the pause is over. Until the next read_line someone else may read
  // standard input (a command run at the pause, the program that called the
  // plot package), so a host that looked ahead without taking forgets what
  // it saw. A host that never looks ahead has nothing to do.
  virtual void release_input() {}

  // Writes bytes exactly as given. Output to the console also reaches the
  // emulated screen's teletype when standard output is a terminal.
  virtual void write(Stream stream, std::string_view bytes) = 0;
  virtual void flush() = 0;

  virtual bool is_terminal(Stream stream) const = 0;

  // Starts `program` with exactly these arguments (no shell assembles them)
  // and waits for it; returns its exit status, or -1 if it could not start.
  virtual int run_command(const std::string& program, std::span<const std::string> args) = 0;

  virtual std::optional<std::string> environment(std::string_view name) const = 0;
};

}  // namespace console
