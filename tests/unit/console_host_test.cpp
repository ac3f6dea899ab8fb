#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/posix_host.h"
#include "tests/support/files.h"

namespace platform {
namespace {

using console::ReadStatus;
using console::Stream;

// Pipes for the three standard streams of one host.
struct Pipes {
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  Pipes() {
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    fcntl(err[0], F_SETFL, O_NONBLOCK);
  }
  ~Pipes() {
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
      if (fd >= 0) close(fd);
    }
  }
  Channels channels(std::optional<bool> input_terminal = false,
                    std::optional<bool> output_terminal = false) const {
    return Channels{in[0], out[1], err[1], input_terminal, output_terminal};
  }
  void type(std::string_view bytes, bool end = true) {
    ASSERT_EQ(::write(in[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    if (end) {
      close(in[1]);
      in[1] = -1;
    }
  }
  static std::string drain(int fd) {
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
    return got;
  }
  std::string output() const { return drain(out[0]); }
  std::string error() const { return drain(err[0]); }
};

std::vector<std::string> read_all(PosixHost& host, std::size_t max) {
  std::vector<std::string> lines;
  std::string line;
  while (host.read_line(line, max) == ReadStatus::ok) lines.push_back(line);
  return lines;
}

TEST(PosixHost, LinesFromAPipe) {
  struct Row {
    std::string input;
    std::size_t max;
    bool terminal;
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {"ab\ncd", 132, false, {"ab\n", "cd"}},
      {"abcdef\n", 4, false, {"abcd", "ef\n"}},
      {"\n\n", 132, false, {"\n", "\n"}},
      {std::string("a\0b\n", 4), 132, false, {std::string("a\0b\n", 4)}},
      // A terminal's LF arrives as CR LF, and the CR counts towards the limit.
      {"ab\n", 132, true, {"ab\r\n"}},
      {"ab\n", 3, true, {"ab\r", "\n"}},
      {"ab\r\n", 132, true, {"ab\r\n"}},
      {"", 132, false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message()
                 << row.input.size() << " bytes, max " << row.max << ", terminal " << row.terminal);
    Pipes pipes;
    pipes.type(row.input);
    PosixHost host(pipes.channels(row.terminal));
    EXPECT_EQ(read_all(host, row.max), row.lines);
  }
}

TEST(PosixHost, PushedBytesComeFirstAndTheHookRunsOncePerLine) {
  Pipes pipes;
  pipes.type("second\n");
  PosixHost host(pipes.channels());
  int before_read = 0;
  std::vector<int> waited;
  host.set_before_read([&] { ++before_read; });
  host.set_input_waiter([&](int fd) { waited.push_back(fd); });
  host.push_input("first\nsec");
  std::string line;
  ASSERT_EQ(host.read_line(line, 132), ReadStatus::ok);
  EXPECT_EQ(line, "first\n");
  // A line already buffered is still a moment the user answers: the screen
  // must be shown, or piped runs would miss the pictures a terminal shows.
  EXPECT_EQ(before_read, 1);
  EXPECT_TRUE(waited.empty());  // nothing had to be waited for
  ASSERT_EQ(host.read_line(line, 132), ReadStatus::ok);
  EXPECT_EQ(line, "secsecond\n");
  EXPECT_EQ(before_read, 2);
  EXPECT_FALSE(waited.empty());
  EXPECT_EQ(waited.front(), pipes.in[0]);
  EXPECT_EQ(host.read_line(line, 132), ReadStatus::end_of_input);
}

TEST(PosixHost, ALineTakenInPiecesIsOneSyncPoint) {
  Pipes pipes;
  pipes.type("abcdef\nxy\n");
  PosixHost host(pipes.channels());
  int before_read = 0;
  host.set_before_read([&] { ++before_read; });
  std::string line;
  ASSERT_EQ(host.read_line(line, 4), ReadStatus::ok);
  EXPECT_EQ(line, "abcd");
  ASSERT_EQ(host.read_line(line, 4), ReadStatus::ok);
  EXPECT_EQ(line, "ef\n");
  EXPECT_EQ(before_read, 1);
  ASSERT_EQ(host.read_line(line, 4), ReadStatus::ok);
  EXPECT_EQ(before_read, 2);
}

TEST(PosixHost, OutputIsHeldUntilSomeoneMayLook) {
  Pipes pipes;
  pipes.type("x\n");
  PosixHost host(pipes.channels());
  host.write(Stream::output, "prompt");
  EXPECT_EQ(pipes.output(), "");
  std::string line;
  host.read_line(line, 132);  // about to block: flushed first
  EXPECT_EQ(pipes.output(), "prompt");
  host.write(Stream::output, "before");
  host.write(Stream::error, "report");
  EXPECT_EQ(pipes.output(), "before");  // standard output first
  EXPECT_EQ(pipes.error(), "report");
  host.write(Stream::output, "tail");
  host.flush();
  EXPECT_EQ(pipes.output(), "tail");
}

TEST(PosixHost, ConsoleOutputReachesTheScreenOnlyWhenItIsTheTerminal) {
  struct Sink : OutputSink {
    std::string got;
    void put(std::string_view bytes) override { got.append(bytes); }
  };
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal);
    Pipes pipes;
    Sink sink;
    {
      PosixHost host(pipes.channels(false, terminal), &sink);
      EXPECT_EQ(host.is_terminal(Stream::output), terminal);
      EXPECT_FALSE(host.is_terminal(Stream::input));
      host.write(Stream::output, "A\r\n");
      host.write(Stream::error, "E");
    }  // flushed at the end
    EXPECT_EQ(sink.got, terminal ? "A\r\n" : "");
    EXPECT_EQ(pipes.output(), "A\r\n");
  }
}

TEST(PosixHost, ReadFailureIsReported) {
  const int directory = open("/", O_RDONLY);
  ASSERT_GE(directory, 0);
  PosixHost host(Channels{directory, 1, 2, false, false});
  std::string line;
  EXPECT_EQ(host.read_line(line, 132), ReadStatus::failure);
  close(directory);
}

TEST(PosixHost, CommandsGetTheirArgumentsUntouched) {
  Pipes pipes;
  PosixHost host(pipes.channels());
  const test_support::ScratchDir dir("console-host-args");
  const std::string file = (dir / "args.txt").string();
  const std::vector<std::string> args = {
      "-c", "printf '[%s]' \"$@\" > \"$0\"", file, "a b", "$HOME;x", "*", "'q'"};
  host.write(Stream::output, "flushed first");
  EXPECT_EQ(host.run_command("/bin/sh", args), 0);
  EXPECT_EQ(pipes.output(), "flushed first");
  std::ifstream in(file);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), "[a b][$HOME;x][*]['q']");

  const std::vector<std::string> exit3 = {"-c", "exit 3"};
  EXPECT_EQ(host.run_command("/bin/sh", exit3), 3);
  EXPECT_EQ(host.run_command("/nonexistent/interpreter", exit3), -1);
}

TEST(PosixHost, Environment) {
  PosixHost host;
  setenv("WABRIN_CONSOLE_HOST_TEST", "C:\\COMMAND.COM", 1);
  EXPECT_EQ(host.environment("WABRIN_CONSOLE_HOST_TEST"), "C:\\COMMAND.COM");
  unsetenv("WABRIN_CONSOLE_HOST_TEST");
  EXPECT_EQ(host.environment("WABRIN_CONSOLE_HOST_TEST"), std::nullopt);
}

}  // namespace
}  // namespace platform
