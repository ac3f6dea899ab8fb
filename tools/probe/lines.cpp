/*
 * Reads input byte by byte into the caller's Line, and settles a command's exit status. Two
 * file-wide variables carry what stdio cannot know, an outside write error or a fixed ending.
 * Commands set them before finish, which comes last and weighs them with the state of stdout.
 */
#include "tools/probe/lines.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/standard_descriptors.h"
#include "platform/host/write_all.h"

namespace probe {
namespace {

int host_output_error = 0;
bool fixed_ending = false;

constexpr int kOutputLost = 2;

}  // namespace

LineRead read_line(std::FILE* in, Line& line, std::size_t longest) {
  line.text.clear();
  line.overlong = false;
  line.error = 0;
  // A closed standard input stands on /dev/null: reading it would look
  // like an empty input, which it is not.
  if (in == stdin && platform::was_closed_at_start(STDIN_FILENO)) {
    line.error = EBADF;
    return LineRead::failed;
  }
  // Cleared so a stale errno is not reported; EIO stands in if the failure sets none.
  errno = 0;
  int c = std::fgetc(in);
  if (c == EOF) {
    if (std::ferror(in) == 0) return LineRead::end;
    line.error = errno != 0 ? errno : EIO;
    return LineRead::failed;
  }
  // Excess bytes are consumed but dropped, so the next call starts on a fresh line: with `longest`
  // 3, "abcde" gives "abc" and overlong.
  for (; c != EOF && c != '\n'; c = std::fgetc(in)) {
    if (line.text.size() < longest) {
      line.text.push_back(static_cast<char>(c));
    } else {
      line.overlong = true;
    }
  }
  return LineRead::line;
}

void report_read_error(const char* command, const Line& line) {
  std::fprintf(stderr, "probe %s: read error on standard input (%s)\n", command,
               std::strerror(line.error));
}

void note_output_error(int error) {
  if (host_output_error == 0) host_output_error = error;
}

void note_fixed_ending() { fixed_ending = true; }

int finish(int status) {
  if (fixed_ending) return status;
  int error = host_output_error;
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
    if (error == 0) error = errno != 0 ? errno : EIO;
  if (platform::was_closed_at_start(STDOUT_FILENO)) error = EBADF;
  if (error == 0) return status;
  std::fprintf(stderr, "probe: %s\n", platform::output_failure(error).c_str());
  return status == 0 ? kOutputLost : status;
}

}  // namespace probe
