/*
 * Carries a fatal error by exception from the failing statement to whoever catches it, then builds
 * the report text from the caught fields alone.
 */
#include "common/fatal.h"

namespace common {

void raise_fatal(i32 number, Statement statement, SourcePos where, std::string_view file) {
  // The error holds views of the module and file names, so their text must outlive the unwinding,
  // as string literals do.
  throw FatalError{number, statement, where, file};
}

std::string_view fatal_message(i32 number) {
  switch (number) {
    case err::F6096: return "array subscript out of bounds";
    case err::F6099: return "integer overflow";
    case err::F6100: return "repeat count too large";
    case err::F6101: return "repeat count not an integer";
    case err::F6102: return "second decimal point in number";
    case err::F6103: return "invalid number";
    case err::F6104: return "number out of range";
    case err::F6407: return "input line too long";
    case err::F6500: return "read error";
    case err::F6501: return "end of file encountered";
    case err::F6502: return "repeat count less than 1";
    case err::F6503: return "multiple repeat counts";
    case err::F6504: return "string or pair where a real was expected";
    case err::F6509: return "literal in input format";
    default: return "";
  }
}

std::string fatal_report(const FatalError& e) {
  std::string out = "\r\n";
  if (e.where) {
    out += e.where->module;
    out += '(';
    out += std::to_string(e.where->line);
    out += ") : ";
  }
  out += "run-time error F";
  out += std::to_string(e.number);
  switch (e.statement) {
    case Statement::read: out += ": READ("; break;
    case Statement::debug: out += ": $DEBUG\r\n- "; break;
  }
  const std::string_view message = fatal_message(e.number);
  // Closes the parenthesis that the read text opened, so these numbers belong with
  // Statement::read: F6501 on CON gives ": READ(CON)", a line end, then "- end of file
  // encountered". Lower numbers already have their dash from the $DEBUG text.
  if (e.number >= err::F6100) {
    out += e.file;
    out += ")\r\n";
    if (!message.empty()) out += "- ";
  }
  out += message;
  out += "\r\n";
  return out;
}

}  // namespace common
