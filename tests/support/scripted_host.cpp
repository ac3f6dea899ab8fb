/*
 * Input is one byte string consumed from a moving read position, and reads, writes and commands
 * are appended to a single event list that the transcript is rendered from. Written bytes are also
 * kept per stream, unescaped. The test sets the environment, the command status and a pending read
 * failure beforehand; no process is started.
 */
#include "tests/support/scripted_host.h"

#include <algorithm>
#include <cstdio>

namespace test_support {

ScriptedHost::ScriptedHost(std::vector<std::string> lines, Terminals terminals)
    : terminals_(terminals) {
  // The terminal facts must already be stored here, because feed_line picks CR LF or LF from them.
  for (const std::string& line : lines) feed_line(line);
}

void ScriptedHost::feed(std::string_view bytes) { input_.append(bytes); }

void ScriptedHost::feed_line(std::string_view text) {
  input_.append(text);
  input_.append(terminals_.input ? "\r\n" : "\n");
}

console::ReadStatus ScriptedHost::read_line(std::string& line, std::size_t max) {
  line.clear();
  if (fail_next_read_) {
    // The failure is used up by one read. It consumes no input and leaves no event, so the
    // following read continues where the last one stopped.
    fail_next_read_ = false;
    return console::ReadStatus::failure;
  }
  if (read_pos_ >= input_.size() || max == 0) return console::ReadStatus::end_of_input;
  const std::size_t lf = input_.find('\n', read_pos_);
  const std::size_t end = lf == std::string::npos ? input_.size() : lf + 1;
  // The limit counts the line end as well: "abcdef\n" with max 4 gives "abcd", then "ef\n" on the
  // next call.
  const std::size_t take = std::min(end - read_pos_, max);
  line.assign(input_, read_pos_, take);
  read_pos_ += take;
  record('i', line);
  return console::ReadStatus::ok;
}

void ScriptedHost::write(console::Stream stream, std::string_view bytes) {
  if (!bytes.empty()) unflushed_ = true;
  switch (stream) {
    case console::Stream::output:
      output_.append(bytes);
      record('o', bytes);
      break;
    case console::Stream::error:
      error_.append(bytes);
      record('e', bytes);
      break;
    case console::Stream::input: break;  // nothing is written to input
  }
}

bool ScriptedHost::is_terminal(console::Stream stream) const {
  switch (stream) {
    case console::Stream::input: return terminals_.input;
    case console::Stream::output: return terminals_.output;
    case console::Stream::error: return false;
  }
  return false;
}

int ScriptedHost::run_command(const std::string& program, std::span<const std::string> args) {
  std::vector<std::string> command{program};
  command.insert(command.end(), args.begin(), args.end());
  std::string shown;
  for (std::size_t i = 0; i < command.size(); ++i) {
    if (i > 0) shown += '|';
    shown += command[i];
  }
  events_.push_back(Event{'r', shown});
  commands_.push_back(std::move(command));
  // Taken before returning and without flushing, so it tells whether the caller flushed after its
  // last non-empty write.
  flushed_at_command_ = !unflushed_;
  return command_status_;
}

std::optional<std::string> ScriptedHost::environment(std::string_view name) const {
  const auto found = environment_.find(name);
  if (found == environment_.end()) return std::nullopt;
  return found->second;
}

void ScriptedHost::record(char kind, std::string_view bytes) {
  if (bytes.empty()) return;
  const bool joins = kind == 'o' || kind == 'e';
  // Writes of "ab" and "c\n" become one event, but a write after an LF, or after an event of
  // another kind, starts a new one. Reads stay separate even when the previous one ended without
  // LF.
  if (joins && !events_.empty() && events_.back().kind == kind &&
      !events_.back().bytes.ends_with('\n')) {
    events_.back().bytes.append(bytes);
  } else {
    events_.push_back(Event{kind, std::string(bytes)});
  }
}

std::string c_escape(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\f': out += "\\f"; break;
      case '\b': out += "\\b"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (u < 0x20 || u >= 0x7F) {
          char buf[8];
          // Three digits are always written, so a digit that follows cannot be taken for part of
          // the escape: byte 1 and then '2' gives "\0012".
          std::snprintf(buf, sizeof buf, "\\%03o", static_cast<unsigned>(u));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string ScriptedHost::transcript() const {
  std::string out;
  for (const Event& event : events_) {
    std::string_view rest = event.bytes;
    // Output events are split after each LF; input events are one read each.
    while (!rest.empty()) {
      std::size_t cut = rest.size();
      if (event.kind == 'o' || event.kind == 'e') {
        const std::size_t lf = rest.find('\n');
        if (lf != std::string_view::npos) cut = lf + 1;
      }
      switch (event.kind) {
        case 'i': out += "in|"; break;
        case 'o': out += "out|"; break;
        case 'e': out += "err|"; break;
        default: out += "run|"; break;
      }
      // A command is shown as it is, without escapes and on one line unless an argument holds an
      // LF, which is not split here.
      out += event.kind == 'r' ? std::string(rest.substr(0, cut)) : c_escape(rest.substr(0, cut));
      out += '\n';
      rest.remove_prefix(cut);
    }
  }
  return out;
}

std::string mask_report_lines(std::string_view text) {
  static constexpr std::string_view kTail = ") : run-time error";
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t tail = text.find(kTail, pos);
    if (tail == std::string_view::npos) break;
    // Walks back over the digits before the tail, stopping at pos so that text already copied is
    // not looked at again. "vorne(123) : run-time error" becomes "vorne(#) : run-time error".
    std::size_t open = tail;
    while (open > pos && text[open - 1] >= '0' && text[open - 1] <= '9') --open;
    if (open < tail && open > pos && text[open - 1] == '(') {
      out.append(text.substr(pos, open - pos));
      out += '#';
    } else {
      // Without digits directly after a '(' the text is copied unchanged.
      out.append(text.substr(pos, tail - pos));
    }
    out.append(kTail);
    pos = tail + kTail.size();
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace test_support
