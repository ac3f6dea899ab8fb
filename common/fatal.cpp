#include "common/fatal.h"

namespace common {

void raise_fatal(i32 number, Statement statement, SourcePos where, std::string_view file) {
  throw FatalError{number, statement, where, file};
}

std::string_view fatal_message(i32 number) {
  switch (number) {
    case err::kSubscript: return "array subscript out of bounds";
    case err::kOverflow: return "integer overflow";
    case err::kRepeatTooLarge: return "repeat count too large";
    case err::kRepeatNotInteger: return "repeat count not an integer";
    case err::kSecondPoint: return "second decimal point in number";
    case err::kInvalidNumber: return "invalid number";
    case err::kOutOfRange: return "number out of range";
    case err::kLineTooLong: return "input line too long";
    case err::kReadFailure: return "read error";
    case err::kEndOfInput: return "end of file encountered";
    case err::kRepeatBelowOne: return "repeat count less than 1";
    case err::kTwoRepeats: return "multiple repeat counts";
    case err::kQuotedValue: return "string or pair where a real was expected";
    case err::kLiteralInRead: return "literal in input format";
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
  out += std::to_string(6000 + e.number);
  switch (e.statement) {
    case Statement::read: out += ": READ("; break;
    case Statement::write: out += ": WRITE("; break;
    case Statement::debug: out += ": $DEBUG\r\n- "; break;
  }
  const std::string_view message = fatal_message(e.number);
  if (e.number >= 100) {
    out += e.file;
    out += ")\r\n";
    if (!message.empty()) out += "- ";
  }
  out += message;
  out += "\r\n";
  return out;
}

}  // namespace common
