/*
 * A real host is run on pipes, files, sockets and pseudo-terminals, and the tests look at both
 * what it returns and what it leaves in the descriptors. Input is written before the host reads,
 * so bytes taken too early would be missing when the test or a child process reads the same
 * descriptor afterwards. Output pipes are drained without blocking, which lets a test see that
 * text is still held back. Terminal behaviour is mostly chosen by flags passed in the channels;
 * one test uses a true terminal pair.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/host/posix_host.h"
#include "tests/support/files.h"

namespace platform {
namespace {

// A copy would share the descriptors' buffers and free them twice.
static_assert(!std::is_copy_constructible_v<PosixHost> && !std::is_copy_assignable_v<PosixHost>);

using console::ReadStatus;
using console::Stream;

// Pipes for the three standard streams of one host.
struct Pipes {
  // -1 marks an end that is not open, so the destructor skips it.
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  Pipes() {
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    // The write ends stay open during a test, so draining an empty pipe would hang if its read end
    // could block.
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
    // The descriptors still belong to this object. Hosts are declared after it in the tests and so
    // are destroyed first, while their final flush can still reach the pipes.
    return Channels{in[0], out[1], err[1], input_terminal, output_terminal};
  }
  // The bytes must fit the pipe, as nobody may be reading yet. Closing the write end is what lets
  // the host see the end of input after them.
  void type(std::string_view bytes, bool end = true) {
    ASSERT_EQ(::write(in[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    if (end) {
      close(in[1]);
      in[1] = -1;
    }
  }
  // Stops at the end of the input or at a read error, which includes an empty non-blocking pipe.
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
  // A read failure ends the loop just as the end of input does; the caller sees only the lines
  // before it.
  std::string line;
  while (host.read_line(line, max) == ReadStatus::ok) lines.push_back(line);
  return lines;
}

// Standard input of each kind the host tells apart, holding some bytes and
// then its end.
enum class Kind { pipe, file, socket };
constexpr Kind kKinds[] = {Kind::pipe, Kind::file, Kind::socket};
const char* kind_name(Kind kind) {
  switch (kind) {
    case Kind::pipe: return "pipe";
    case Kind::file: return "file";
    case Kind::socket: return "socket";
  }
  return "?";
}

// Owns one readable descriptor that is filled completely in the constructor. The writing end is
// closed there, so a reader gets the bytes and then the end, without waiting.
class Input {
 public:
  Input(Kind kind, std::string_view bytes) {
    int ends[2] = {-1, -1};
    switch (kind) {
      case Kind::pipe: EXPECT_EQ(pipe(ends), 0); break;
      case Kind::socket: EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0); break;
      case Kind::file: {
        // One directory serves all file inputs of the process, and the serial number keeps their
        // names apart.
        static const test_support::ScratchDir scratch("console_host_input");
        static int serial = 0;
        path_ = scratch / ("input_" + std::to_string(++serial));
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before it is opened for reading.
        std::ofstream(path_, std::ios::binary) << bytes;
        fd_ = open(path_.c_str(), O_RDONLY);
        EXPECT_GE(fd_, 0);
        return;
      }
    }
    fd_ = ends[0];
    // Room for all of it at once, more than the host looks ahead.
    if (kind == Kind::pipe) {
      // The 70000-byte line is larger than the usual 65536-byte pipe, and with no reader yet the
      // write would block. The call returns the capacity really granted, which may be more than
      // the 262144 asked for.
      EXPECT_GE(fcntl(ends[1], F_SETPIPE_SZ, 1 << 18), 1 << 18);
    }
    EXPECT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(ends[1]);
  }
  ~Input() {
    if (fd_ >= 0) close(fd_);
    // The path is empty for pipes and sockets, which leave nothing on disk.
    if (!path_.empty()) std::filesystem::remove(path_);
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  int fd() const { return fd_; }
  Channels channels(std::optional<bool> terminal = false) const {
    return Channels{fd_, 1, 2, terminal, false};
  }
  // What is still there for anyone else who reads this input.
  std::string rest() const { return Pipes::drain(fd_); }
  std::string take(std::size_t n) const {
    std::string got(n, '\0');
    // One read is enough because the bytes were all written beforehand; an error gives an empty
    // string.
    const ssize_t r = ::read(fd_, got.data(), n);
    got.resize(r > 0 ? static_cast<std::size_t>(r) : 0);
    return got;
  }

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

TEST(PosixHost, LinesAreTheSameFromEveryKindOfInput) {
  struct Row {
    std::string input;
    std::size_t max;
    bool terminal;
    std::vector<std::string> lines;
  };
  // The row with a NUL passes its length of 4, since a plain literal would end after "a". With a
  // terminal and max 3, "ab\n" becomes "ab\r\n" and is cut after the CR, so the LF comes alone
  // from the next read; a CR already present is not doubled.
  const Row rows[] = {
      {"ab\ncd", 132, false, {"ab\n", "cd"}},
      {"abcdef\n", 4, false, {"abcd", "ef\n"}},
      {"\n\n", 132, false, {"\n", "\n"}},
      {std::string("a\0b\n", 4), 132, false, {std::string("a\0b\n", 4)}},
      {std::string(70000, 'x') + "\ny\n", 1 << 20, false, {std::string(70000, 'x') + "\n", "y\n"}},
      {"", 132, false, {}},
      // A terminal's LF arrives as CR LF, and the CR counts towards the limit.
      {"ab\n", 132, true, {"ab\r\n"}},
      {"ab\n", 3, true, {"ab\r", "\n"}},
      {"ab\r\n", 132, true, {"ab\r\n"}},
  };
  for (const Kind kind : kKinds) {
    for (const Row& row : rows) {
      SCOPED_TRACE(::testing::Message()
                   << kind_name(kind) << ": " << row.input.size() << " bytes, max " << row.max);
      Input input(kind, row.input);
      // The flag overrides what the descriptor is, so the CR LF mapping is tested on pipes, files
      // and sockets too.
      PosixHost host(input.channels(row.terminal));
      EXPECT_EQ(read_all(host, row.max), row.lines);
    }
  }
}

TEST(PosixHost, NoByteIsTakenPastTheLineRead) {
  struct Row {
    std::string input;
    std::size_t max;
    std::string line;
    std::string rest;
  };
  const Row rows[] = {
      {"first\nsecond\nthird\n", 132, "first\n", "second\nthird\n"},
      {"\n\n", 132, "\n", "\n"},
      // A line longer than the limit: the rest of it stays too.
      {"abcdef\nrest\n", 4, "abcd", "ef\nrest\n"},
      {"last", 132, "last", ""},
  };
  for (const Kind kind : kKinds) {
    for (const Row& row : rows) {
      SCOPED_TRACE(::testing::Message() << kind_name(kind) << ": " << row.input.size() << " bytes");
      Input input(kind, row.input);
      PosixHost host(input.channels());
      std::string line;
      ASSERT_EQ(host.read_line(line, row.max), ReadStatus::ok);
      EXPECT_EQ(line, row.line);
      // A file stands just after the line at once, not only when asked.
      if (kind == Kind::file) {
        // After "first\n" the offset must be 6. Asking before rest() matters, because that reads
        // on to the end.
        EXPECT_EQ(lseek(input.fd(), 0, SEEK_CUR), static_cast<off_t>(row.line.size()));
      }
      EXPECT_EQ(input.rest(), row.rest);
    }
  }
}

TEST(PosixHost, SomeoneElseMayReadBetweenLines) {
  for (const Kind kind : kKinds) {
    for (const bool released : {true, false}) {
      // Unreleased, only a pipe can tell: its bytes are checked as they are taken.
      if (!released && kind != Kind::pipe) continue;
      SCOPED_TRACE(::testing::Message() << kind_name(kind) << (released ? "" : ", not released"));
      Input input(kind, "a\nbb\nccc\ndd\n");
      PosixHost host(input.channels());
      std::string line;
      ASSERT_EQ(host.read_line(line, 132), ReadStatus::ok);
      EXPECT_EQ(line, "a\n");
      if (released) host.release_input();
      // Takes "bb\n" behind the host's back. The next line from the host must then be "ccc\n"; a
      // kept copy of what it had looked at earlier would give "bb\n" again.
      EXPECT_EQ(input.take(3), "bb\n");
      ASSERT_EQ(host.read_line(line, 132), ReadStatus::ok);
      EXPECT_EQ(line, "ccc\n");
      EXPECT_EQ(input.rest(), "dd\n");
    }
  }
}

TEST(PosixHost, ACommandReadsTheLineAfterTheOneTaken) {
  const test_support::ScratchDir dir("console-host-command-read");
  const std::filesystem::path got = dir / "got.txt";
  for (const Kind kind : kKinds) {
    SCOPED_TRACE(kind_name(kind));
    // Clears the result of the previous kind, so a command that writes nothing cannot pass with
    // old text.
    std::filesystem::remove(got);
    Input input(kind, "answer\nfor the command\nnext\n");
    PosixHost host(input.channels());
    std::string line;
    ASSERT_EQ(host.read_line(line, 128), ReadStatus::ok);
    EXPECT_EQ(line, "answer\n");
    // The argument after the script becomes $0, here the output file. The shell's read takes one
    // line and drops its LF, which is why the expected text has none, and the host must find
    // "next" still waiting afterwards.
    const std::vector<std::string> args = {"-c", "IFS= read -r x; printf %s \"$x\" > \"$0\"",
                                           got.string()};
    EXPECT_EQ(host.run_command("/bin/sh", args), 0);
    std::ifstream in(got);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "for the command");
    ASSERT_EQ(host.read_line(line, 128), ReadStatus::ok);
    EXPECT_EQ(line, "next\n");
  }
  std::filesystem::remove(got);
}

TEST(PosixHost, ATerminalLineIsTakenAlone) {
  // Canonical mode hands over a line per read; without it the host takes
  // a byte at a time. Either way the next line stays in the terminal.
  for (const bool canonical : {true, false}) {
    SCOPED_TRACE(canonical ? "canonical" : "raw");
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios t{};
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    // Without echo the typed text is not sent back to the master side.
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ISIG);
    if (canonical) {
      t.c_lflag |= ICANON;
    } else {
      t.c_lflag &= ~static_cast<tcflag_t>(ICANON);
      // A read now waits for one byte and returns with whatever is there, with no timer.
      t.c_cc[VMIN] = 1;
      t.c_cc[VTIME] = 0;
    }
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
    const std::string typed = "first\nsecond\n";
    // Both lines are waiting before the host reads, so taking too much is possible and would show.
    ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    {
      PosixHost host(Channels{slave, 1, 2, true, false});
      std::string line;
      ASSERT_EQ(host.read_line(line, 132), ReadStatus::ok);
      EXPECT_EQ(line, "first\r\n");
    }
    std::string rest;
    pollfd ready{slave, POLLIN, 0};
    // The 7 bytes are "second\n", which may come in pieces. The two-second poll ends the loop if
    // some were taken, instead of blocking in the read; the text has no CR because it does not
    // pass through the host.
    while (rest.size() < 7 && poll(&ready, 1, 2000) > 0) {
      char buf[64];
      const ssize_t n = ::read(slave, buf, sizeof buf);
      if (n <= 0) break;
      rest.append(buf, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(rest, "second\n");
    close(slave);
    close(master);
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
  // The pushed bytes end in the middle of a line, so the second read has to join "sec" with
  // "second\n" from the pipe.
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
  // The waiter is given the descriptor to wait on, the read end of the input pipe.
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
  // This read continues the line cut at 4 bytes, so the hook does not run again; it runs next when
  // "xy\n" is begun.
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
  // The pipe is still empty, so the prompt is held in the host.
  EXPECT_EQ(pipes.output(), "");
  std::string line;
  host.read_line(line, 132);  // about to block: flushed first
  EXPECT_EQ(pipes.output(), "prompt");
  host.write(Stream::output, "before");
  // Writing an error sends out the held output as well, and the error text itself needs no flush.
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
      // The sink is declared before this block because the host keeps using it until its
      // destructor has flushed.
      PosixHost host(pipes.channels(false, terminal), &sink);
      EXPECT_EQ(host.is_terminal(Stream::output), terminal);
      EXPECT_FALSE(host.is_terminal(Stream::input));
      host.write(Stream::output, "A\r\n");
      host.write(Stream::error, "E");
    }  // flushed at the end
    // The "E" is missing in both cases: error text does not go to the sink. The pipe gets the
    // output whether or not it counts as a terminal.
    EXPECT_EQ(sink.got, terminal ? "A\r\n" : "");
    EXPECT_EQ(pipes.output(), "A\r\n");
  }
}

TEST(PosixHost, ReadFailureIsReported) {
  // A directory can be opened, but reading it fails, which gives a real system error as opposed to
  // an end of input.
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
  // The file becomes $0 and the last four strings are the script's arguments, printed one per pair
  // of brackets. A second round of shell parsing would split "a b", expand $HOME and *, and strip
  // the quotes.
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
  // A program that cannot be started gives -1, which no exit status from 0 to 255 can be mistaken
  // for.
  EXPECT_EQ(host.run_command("/nonexistent/interpreter", exit3), -1);
}

TEST(PosixHost, Environment) {
  PosixHost host;
  // Set after the host is built and removed again later, so the lookup has to ask the environment
  // at each call and not keep a copy.
  setenv("WABRIN_CONSOLE_HOST_TEST", "C:\\COMMAND.COM", 1);
  EXPECT_EQ(host.environment("WABRIN_CONSOLE_HOST_TEST"), "C:\\COMMAND.COM");
  unsetenv("WABRIN_CONSOLE_HOST_TEST");
  EXPECT_EQ(host.environment("WABRIN_CONSOLE_HOST_TEST"), std::nullopt);
}

}  // namespace
}  // namespace platform
