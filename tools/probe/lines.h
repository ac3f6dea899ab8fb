#pragma once
// Input lines and output checks shared by the probe commands: one line of
// standard input at a time with a bound on what is kept, a read error told
// apart from the end of input, and the end of a command that makes sure
// its output got out.

#include <cstddef>
#include <cstdio>
#include <string>

namespace probe {

struct Line {
  std::string text;       // without its LF; at most `longest` bytes
  bool overlong = false;  // the line went on past `longest` (read to its end)
  int error = 0;          // the errno of a failed read
};

enum class LineRead { line, end, failed };

// Reads one line of `in`. `failed` when reading fails (standard input a
// folder, or closed when the program started), with `line.error` set; a
// line cut short by the failure is still returned first.
LineRead read_line(std::FILE* in, Line& line, std::size_t longest);

// "probe CMD: read error on standard input (why)" on standard error.
void report_read_error(const char* command, const Line& line);

// The console commands write through their own host, not stdio: they hand
// in the first failure of standard output, or say their ending (the fatal
// report) is fixed and must get no word added.
void note_output_error(int error);
void note_fixed_ending();

// The end of every command: when standard output did not get all its
// bytes, says so once on standard error and fails (status 2, or the
// command's own failure status).
int finish(int status);

}  // namespace probe
