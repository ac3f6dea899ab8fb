#pragma once
// The real console::Host: standard input, output and error as POSIX file
// descriptors, isatty, getenv, and the command interpreter started with an
// argument vector. Standard input is never taken past the line read: a
// file's offset stands just after it, a pipe or terminal still holds the
// rest. Output to a standard output that is the console (a
// terminal) is also shown on the emulated screen's teletype, as on the PC.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/host.h"
#include "platform/output_sink.h"

namespace platform {

struct Channels {
  int input_fd = 0;
  int output_fd = 1;
  int error_fd = 2;
  // Overrides of isatty for tests; unset means ask the descriptor.
  std::optional<bool> input_is_terminal;
  std::optional<bool> output_is_terminal;
};

class PosixHost final : public console::Host {
 public:
  // `console_echo` receives every byte written to standard output when
  // standard output is the console: the emulated screen's teletype.
  explicit PosixHost(Channels channels = {}, OutputSink* console_echo = nullptr);
  // One host per set of descriptors: its buffers are the process's.
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;
  ~PosixHost() override;

  console::ReadStatus read_line(std::string& line, std::size_t max) override;
  void release_input() override;
  void write(console::Stream stream, std::string_view bytes) override;
  void flush() override;
  bool is_terminal(console::Stream stream) const override;
  int run_command(const std::string& program, std::span<const std::string> args) override;
  std::optional<std::string> environment(std::string_view name) const override;

  // The errno of the first write to standard output that failed (EBADF when
  // it was closed at start-up), 0 while every byte went out. Output after
  // a failure is dropped; the program tells the user when it ends.
  int output_error() const;

  // Bytes already taken from standard input by someone else (the terminal
  // query's reader keeps what the user typed meanwhile): they come first.
  void push_input(std::string_view bytes);

  // Called with the input descriptor before each blocking read, so a window
  // can keep pumping its events until input is readable.
  void set_input_waiter(std::function<void(int fd)> waiter);
  // The same for a waiter that may instead push a line typed elsewhere (in
  // the window): it returns false then, and the host takes that line
  // without reading the descriptor. True: read the descriptor.
  void set_input_source(std::function<bool(int fd)> waiter);

  // The window is the console: standard input and output count as the
  // console's terminal (output echoed on the screen, the two sharing one
  // console state) though neither is one, as when the program was started
  // from a desktop with no terminal at all.
  void become_console();

  // Called before each line is taken from standard input, whether or not
  // the bytes are already buffered (a sync point of the screen: snapshots
  // and views show the picture the user is answering).
  void set_before_read(std::function<void()> hook);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
