#pragma once
// The line-oriented console through which the programs and the plot package
// talk to the user: records written with carriage control, answer lines read
// list-directed or in fixed fields, the pause, and the fatal report. It owns
// the console state (the line-open flag and the input line) and touches the
// machine only through console::Host.
//
// Every read takes the source position of the reading statement, so a number
// that cannot be read ends the program with a report naming that statement:
// the read raises common::FatalError, and `end_with` writes the report.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "common/fatal.h"
#include "common/source.h"
#include "common/types.h"
#include "console/host.h"

namespace console {

using common::f32;
using common::i32;
using common::SourcePos;

// The two console details in which the builds differ.
struct Profile {
  bool strip_trailing_nul = true;  // trailing NULs of an input line are removed
  bool append_missing_lf = true;   // a short line without LF gets one
};

// Items of a format.
struct Literal {
  std::string_view text;
};
struct RecordEnd {};
struct CharField {
  i32 width = 0;  // 0: as long as the variable (A, or A with repeat 1)
};
struct RealField {
  i32 repeat = 1;
  i32 width = 13;
  i32 decimals = 6;
};
using FormatItem = std::variant<Literal, RecordEnd, CharField, RealField>;

// A variable of a formatted read: a fixed-length text or a real.
using Target = std::variant<std::span<char>, f32*>;

class Console {
 public:
  Console(Profile profile, Host& host);

  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  ~Console();

  // Formatted write of literals and record ends. Each record's first
  // character is its carriage control: '0' a blank line first, '1' a new
  // page, '+' over the same line, anything else a new line. No write can
  // fail, so a write names no statement.
  void write(std::span<const FormatItem> format);
  // Convenience: one record holding `text`.
  void write_line(std::string_view text);

  // Formatted read: one line cut into the fields of `format`.
  void read_formatted(std::span<const FormatItem> format, std::span<const Target> vars,
                      SourcePos where);

  // List-directed read into reals.
  void read_list(std::span<f32* const> vars, SourcePos where);

  // The pause: the message (or the standard prompt when none), one line read
  // directly, a non-blank answer run by the command interpreter.
  void pause(std::optional<std::string_view> message);

  // Writes the fatal report to standard error, ends an open console line and
  // returns the exit status, 1.
  int end_with(const common::FatalError& error);

  // Normal program end: ends an open console line.
  void finish();

  bool line_open() const;

 private:
  struct State;
  Profile profile_;
  Host& host_;
  // Implementation detail owned by console.cpp.
  std::unique_ptr<State> state_;
};

}  // namespace console
