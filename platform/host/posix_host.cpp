#include "platform/host/posix_host.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/host/line_input.h"
#include "platform/host/standard_descriptors.h"
#include "platform/host/write_all.h"

extern char** environ;

namespace platform {

namespace {

// Output is held until this much has gathered, or until someone may look.
constexpr std::size_t kOutputBuffer = 1 << 16;

}  // namespace

struct PosixHost::Impl {
  explicit Impl(const Channels& c) : channels(c), input(c.input_fd) {}
  Channels channels;
  LineInput input;  // standard input, never taken past the line being read
  OutputSink* echo = nullptr;
  bool input_terminal = false;
  bool output_terminal = false;
  std::string output;    // written, not yet flushed
  int output_error = 0;  // errno of the first write to standard output that failed
  std::string pending;   // input taken from the descriptor (or pushed), not yet delivered
  bool last_was_cr = false;
  std::function<bool(int)> waiter;
  std::function<void()> before_read;
  // True until part of a line has been delivered: the next read starts a line.
  bool at_line_start = true;

  // Input bytes as the console sees them: a terminal's LF becomes CR LF.
  void take_input(std::string_view bytes) {
    for (const char c : bytes) {
      if (input_terminal && c == '\n' && !last_was_cr) pending += '\r';
      pending += c;
      last_was_cr = c == '\r';
    }
  }

  void flush() {
    if (output.empty()) return;
    // After the first failure the bytes are dropped rather than piling up;
    // the failure is told when the program ends.
    if (output_error == 0) output_error = write_all(channels.output_fd, output);
    output.clear();
  }
};

PosixHost::PosixHost(Channels channels, OutputSink* console_echo)
    : impl_(std::make_unique<Impl>(channels)) {
  impl_->echo = console_echo;
  impl_->input_terminal = channels.input_is_terminal.value_or(isatty(channels.input_fd) == 1);
  impl_->output_terminal = channels.output_is_terminal.value_or(isatty(channels.output_fd) == 1);
  // Standard output was closed and stands on /dev/null: nothing written
  // there reaches anyone.
  if (was_closed_at_start(channels.output_fd)) impl_->output_error = EBADF;
}

PosixHost::~PosixHost() { impl_->flush(); }

console::ReadStatus PosixHost::read_line(std::string& line, std::size_t max) {
  line.clear();
  if (max == 0) return console::ReadStatus::ok;
  // The program is about to wait for the user (or for a line that is already
  // buffered: a piped answer stands for the same moment). Whoever is looking
  // sees everything written so far, once per line taken, however the bytes
  // happen to be buffered.
  impl_->flush();
  if (impl_->at_line_start && impl_->before_read) impl_->before_read();
  while (true) {
    const std::size_t lf = impl_->pending.find('\n');
    if (lf != std::string::npos || impl_->pending.size() >= max) {
      const std::size_t take = lf == std::string::npos ? max : std::min(lf + 1, max);
      line.assign(impl_->pending, 0, take);
      impl_->pending.erase(0, take);
      impl_->at_line_start = line.back() == '\n';
      return console::ReadStatus::ok;
    }
    impl_->flush();
    // Bytes already looked at are there without waiting.
    // A waiter that pushed a line typed elsewhere has it taken next.
    if (impl_->waiter && !impl_->input.looked_ahead() && !impl_->waiter(impl_->channels.input_fd))
      continue;
    const ssize_t n = impl_->input.take(max - impl_->pending.size());
    if (n < 0) return console::ReadStatus::failure;
    if (n == 0) {
      // End of input: what is left is the last, unterminated line.
      impl_->at_line_start = true;
      if (impl_->pending.empty()) return console::ReadStatus::end_of_input;
      line.swap(impl_->pending);
      impl_->pending.clear();
      return console::ReadStatus::ok;
    }
    impl_->take_input(impl_->input.taken());
  }
}

void PosixHost::release_input() { impl_->input.release(); }

void PosixHost::write(console::Stream stream, std::string_view bytes) {
  switch (stream) {
    case console::Stream::output:
      if (impl_->output_terminal && impl_->echo != nullptr) impl_->echo->put(bytes);
      impl_->output.append(bytes);
      if (impl_->output.size() >= kOutputBuffer) impl_->flush();
      break;
    case console::Stream::error:
      impl_->flush();  // so the two streams interleave as written
      (void)write_all(impl_->channels.error_fd, bytes);
      break;
    case console::Stream::input: break;
  }
}

void PosixHost::flush() { impl_->flush(); }

int PosixHost::output_error() const { return impl_->output_error; }

bool PosixHost::is_terminal(console::Stream stream) const {
  switch (stream) {
    case console::Stream::input: return impl_->input_terminal;
    case console::Stream::output: return impl_->output_terminal;
    case console::Stream::error: return isatty(impl_->channels.error_fd) == 1;
  }
  return false;
}

int PosixHost::run_command(const std::string& program, std::span<const std::string> args) {
  impl_->flush();
  // The command reads standard input itself, from just after the answer.
  impl_->input.release();
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // The child gets the console's descriptors as its standard streams.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int fds[3] = {impl_->channels.input_fd, impl_->channels.output_fd,
                      impl_->channels.error_fd};
  for (int i = 0; i < 3; ++i) {
    if (fds[i] != i) posix_spawn_file_actions_adddup2(&actions, fds[i], i);
  }
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return -1;
}

std::optional<std::string> PosixHost::environment(std::string_view name) const {
  const std::string key(name);
  const char* value = std::getenv(key.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void PosixHost::push_input(std::string_view bytes) { impl_->take_input(bytes); }

void PosixHost::set_input_waiter(std::function<void(int fd)> waiter) {
  if (!waiter) {
    impl_->waiter = nullptr;
    return;
  }
  impl_->waiter = [waiter = std::move(waiter)](int fd) {
    waiter(fd);
    return true;
  };
}

void PosixHost::set_input_source(std::function<bool(int fd)> waiter) {
  impl_->waiter = std::move(waiter);
}

void PosixHost::become_console() {
  impl_->input_terminal = true;
  impl_->output_terminal = true;
}

void PosixHost::set_before_read(std::function<void()> hook) {
  impl_->before_read = std::move(hook);
}

}  // namespace platform
