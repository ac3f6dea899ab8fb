#include "console/console.h"

#include "common/check.h"
#include "console/lines.h"
#include "console/number.h"

namespace console {

namespace err = common::err;
using common::Statement;

namespace {

// What a field reader sees at the read position.
constexpr int kLineEnd = -1;

constexpr std::string_view kStandardPrompt =
    "Pause - Please enter a blank line (to continue) or a DOS command.";

// One pause answer: 128 bytes, its line end included.
constexpr std::size_t kPauseLine = 128;

// The console state of one program.
struct StateData {
  bool input_terminal = false;
  // Input and output share one line-open flag when both are the terminal.
  bool shared = false;
  bool line_open = false;  // the output's flag (and the input's, when shared)

  // The read statement's input line.
  std::string line;
  std::size_t pos = 0;
  bool loaded = false;     // a line is held
  bool truncated = false;  // only the first kWholeLineLimit bytes of it are held
  bool any_line = false;   // the statement has read a line
};

// The reading side of one statement: the line, the fields' cursor, and the
// fatal ending at the statement's position.
class Reader {
 public:
  Reader(StateData& state, Host& host, const Profile& profile, SourcePos where)
      : s_(state), host_(host), profile_(profile), where_(where) {}

  [[noreturn]] void fail(common::i32 number) const {
    common::raise_fatal(number, Statement::read, where_);
  }

  // A read starts: at a terminal the answer is typed below the prompt, so
  // an open output line is ended first; nothing of an earlier line is held.
  void start() {
    if (s_.shared && s_.line_open) host_.write(Stream::output, "\r\n");
    s_.any_line = false;
    s_.loaded = false;
    s_.line.clear();
    s_.pos = 0;
  }

  // A read ends: the rest of its last line is discarded, and a read whose
  // variables took no line at all still takes one line off the input.
  void finish() {
    if (s_.loaded) {
      finish_line();
    } else if (!s_.any_line) {
      load_line();
      finish_line();
    }
    if (s_.shared) s_.line_open = false;
    host_.release_input();
  }

  void load_line() {
    const std::size_t max = s_.input_terminal ? kInputLine : kWholeLineLimit;
    std::string bytes;
    const ReadStatus status = host_.read_line(bytes, max);
    if (status == ReadStatus::failure) fail(err::F6500);
    if (status == ReadStatus::end_of_input || bytes.empty()) fail(err::F6501);
    const bool truncated = !s_.input_terminal && bytes.size() >= max && bytes.back() != '\n';
    const common::i32 problem = check_line(bytes, profile_, s_.input_terminal, truncated);
    if (problem != 0) fail(problem);
    s_.line = std::move(bytes);
    s_.pos = 0;
    s_.loaded = true;
    s_.truncated = truncated;
    s_.any_line = true;
  }

  // Ends the current line: the rest of it is discarded. From redirected
  // input that means up to just after the LF that ends this line, and no
  // further; a held line already includes its LF unless it was too long to
  // hold whole.
  void finish_line() {
    if (s_.loaded && s_.truncated) {
      std::string rest;
      while (host_.read_line(rest, kWholeLineLimit) == ReadStatus::ok && !rest.ends_with('\n')) {
      }
    }
    s_.loaded = false;
    s_.truncated = false;
    s_.line.clear();
    s_.pos = 0;
  }

  // The character at the read position; a new line is read first when none
  // is held. CR, LF and the end of the held bytes are the line end.
  int peek() {
    if (!s_.loaded) load_line();
    if (s_.pos >= s_.line.size()) {
      // Past what could be held of an enormous line: refuse rather than
      // cut a value short.
      if (s_.truncated) fail(err::F6407);
      return kLineEnd;
    }
    const char c = s_.line[s_.pos];
    if (c == '\r' || c == '\n') return kLineEnd;
    return static_cast<unsigned char>(c);
  }
  void advance() { ++s_.pos; }

  f32 number(std::string_view text, common::i32 implied) const {
    const NumberResult r = parse_number(text, implied);
    if (r.error != 0) fail(r.error);
    return store_number(r.value);
  }

  // A character field of `width` into a text of its own length: a wider
  // field skips its first characters, a narrower one fills the rest with
  // blanks, and the line end cuts the field short.
  void char_field(common::i32 width, std::span<char> var) {
    const std::size_t length = var.size();
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : length;
    std::size_t skip = w > length ? w - length : 0;
    const std::size_t take = w > length ? length : w;
    (void)peek();  // the field needs a line
    for (; skip > 0 && peek() != kLineEnd; --skip) advance();
    std::size_t stored = 0;
    for (int c = peek(); stored < take && c != kLineEnd; c = peek()) {
      var[stored++] = static_cast<char>(c);
      advance();
    }
    for (; stored < length; ++stored) var[stored] = ' ';
  }

  // A real field: up to `width` characters, ended early by a comma or the
  // line end; blanks are not part of the number and leading zeros are
  // dropped, and without a point the digits carry `decimals` decimals.
  f32 real_field(common::i32 width, common::i32 decimals) {
    std::string text;
    bool kept = false;
    for (common::i32 looked = 0; looked < width; ++looked) {
      const int c = peek();
      if (c == kLineEnd) break;
      advance();
      if (c == ',') break;
      if (c == ' ' || c == '\t') continue;
      if (!kept && c == '0') continue;
      kept = true;
      text += static_cast<char>(c);
    }
    return number(text, decimals);
  }

  // A list-directed read: values separated by blanks or one comma, over
  // as many lines as it takes; "," alone is a null value that leaves its
  // variable as it was, "r*v" repeats v r times, "r*" gives r null values
  // and "/" ends the read with the remaining variables untouched.
  void list(std::span<f32* const> vars) {
    std::size_t v = 0;
    while (v < vars.size()) {
      int c = peek();
      while (c == ' ' || c == '\t' || c == kLineEnd) {
        if (c == kLineEnd) {
          finish_line();  // an empty or blank line: wait for the next one
        } else {
          advance();
        }
        c = peek();
      }
      if (c == ',') {  // a null value
        advance();
        ++v;
        continue;
      }
      if (c == '/') {
        advance();
        break;
      }
      // Decision: a quoted value or a pair is refused as soon as it opens,
      // without collecting it first, so an unclosed apostrophe never waits
      // for more lines.
      if (c == '\'' || c == '(') fail(err::F6504);

      std::string value;
      for (; c != kLineEnd && c != ' ' && c != '\t' && c != ',' && c != '/'; c = peek()) {
        if (value.size() == kLongestValue) fail(err::F6103);
        value += static_cast<char>(c);
        advance();
      }

      std::string_view text = value;
      common::i32 repeat = 1;
      if (const std::size_t star = text.find('*'); star != std::string_view::npos) {
        const std::string_view rest = text.substr(star + 1);
        if (rest.find('*') != std::string_view::npos) fail(err::F6503);
        repeat = repeat_count(text.substr(0, star));
        if (!rest.empty() && (rest.front() == '\'' || rest.front() == '(')) {
          fail(err::F6504);
        }
        text = rest;
      }
      // "r*" alone is r null values.
      const bool null_value = text.empty() && value.find('*') != std::string::npos;
      const f32 x = null_value ? 0.0f : number(text, 0);
      for (common::i32 k = 0; k < repeat && v < vars.size(); ++k, ++v) {
        if (!null_value) *vars[v] = x;
      }
      if (v == vars.size()) break;  // the rest of the line is ignored

      // The separator after the value: blanks, then at most one comma.
      if (c == ' ' || c == '\t') {
        while (c == ' ' || c == '\t') {
          advance();
          c = peek();
        }
        if (c == ',') advance();
      } else if (c == ',') {
        advance();
      }
      if (c == kLineEnd) finish_line();
    }
  }

 private:
  // A repeat count: an integer of at least 1.
  common::i32 repeat_count(std::string_view text) const {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      negative = text[i] == '-';
      ++i;
    }
    if (i == text.size()) fail(err::F6101);
    common::i64 count = 0;
    for (; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') fail(err::F6101);
      if (count <= 2147483648) count = count * 10 + (text[i] - '0');  // saturates past 2^31
    }
    if (negative) count = -count;
    if (count > 2147483647 || count < -2147483648LL) fail(err::F6100);
    if (count < 1) fail(err::F6502);
    return static_cast<common::i32>(count);
  }

  StateData& s_;
  Host& host_;
  const Profile& profile_;
  SourcePos where_;
};

}  // namespace

struct Console::State : StateData {};

common::i32 check_line(std::string& bytes, const Profile& profile, bool from_terminal,
                       bool truncated) {
  // The end of a line that could not be held whole is not known yet: its
  // rules cannot apply to what is held.
  if (truncated) return 0;
  while (!bytes.empty() &&
         (bytes.back() == '\x1a' || (profile.strip_trailing_nul && bytes.back() == '\0'))) {
    bytes.pop_back();
  }
  if (bytes.empty()) return err::F6501;
  if (profile.append_missing_lf && bytes.size() < kInputLine && bytes.back() != '\n') {
    bytes += '\n';
  }
  if (from_terminal && bytes.size() >= kInputLine && bytes.back() != '\n') {
    return err::F6407;
  }
  // Ctrl-Z typed just before the line end, whether that is CR LF as on the
  // PC or a lone LF as in a file made here, is the end of input.
  if (bytes.ends_with("\x1a\n") || bytes.ends_with("\x1a\r\n")) return err::F6501;
  return 0;
}

Console::Console(Profile profile, Host& host)
    : profile_(profile), host_(host), state_(std::make_unique<State>()) {
  state_->input_terminal = host.is_terminal(Stream::input);
  state_->shared = state_->input_terminal && host.is_terminal(Stream::output);
}

Console::~Console() = default;

void Console::write(std::span<const FormatItem> format) {
  std::string record;
  const auto emit = [&] {
    if (record.empty()) record = " ";
    std::string out;
    switch (record.front()) {
      case '0': out = state_->line_open ? "\r\n\r\n" : "\r\n"; break;
      case '1': out = "\r\n\f\b \r"; break;
      case '+': out = "\r"; break;
      default: out = state_->line_open ? "\r\n" : ""; break;
    }
    out.append(record, 1);
    host_.write(Stream::output, out);
    state_->line_open = true;
    record.clear();
  };
  for (const FormatItem& item : format) {
    if (const auto* literal = std::get_if<Literal>(&item)) {
      record += literal->text;
    } else {
      common::check(std::holds_alternative<RecordEnd>(item), "a field in the format of a write");
      emit();
    }
  }
  emit();
}

void Console::write_line(std::string_view text) {
  const FormatItem item = Literal{text};
  write(std::span(&item, 1));
}

void Console::read_formatted(std::span<const FormatItem> format, std::span<const Target> vars,
                             SourcePos where) {
  Reader reader(*state_, host_, profile_, where);
  reader.start();
  std::size_t v = 0;
  for (const FormatItem& item : format) {
    if (std::holds_alternative<Literal>(item)) reader.fail(err::F6509);
    if (std::holds_alternative<RecordEnd>(item)) {
      if (!state_->loaded) reader.load_line();
      reader.finish_line();
      continue;
    }
    if (v == vars.size()) break;  // the remaining fields are ignored
    if (const auto* field = std::get_if<CharField>(&item)) {
      const auto* text = std::get_if<std::span<char>>(&vars[v]);
      common::check(text != nullptr, "a character field for a real variable");
      reader.char_field(field->width, *text);
      ++v;
    } else if (const auto* real = std::get_if<RealField>(&item)) {
      common::check(real->width >= 1, "a real field without width");
      for (common::i32 k = 0; k < real->repeat && v < vars.size(); ++k, ++v) {
        f32* const* target = std::get_if<f32*>(&vars[v]);
        common::check(target != nullptr && *target != nullptr, "a real field for a text variable");
        **target = reader.real_field(real->width, real->decimals);
      }
    }
  }
  common::check(v == vars.size(), "more variables than fields in a read");
  reader.finish();
}

void Console::read_list(std::span<f32* const> vars, SourcePos where) {
  Reader reader(*state_, host_, profile_, where);
  reader.start();
  reader.list(vars);
  reader.finish();
}

void Console::pause(std::optional<std::string_view> message) {
  if (state_->line_open) host_.write(Stream::output, "\r\n");
  std::string out(message ? *message : kStandardPrompt);
  out += "\r\n";
  host_.write(Stream::output, out);

  std::string answer;
  // Decision: a failed read ends the pause like the end of input does; the
  // next read statement meets the same condition and reports it.
  const ReadStatus status = host_.read_line(answer, kPauseLine);
  // Whatever the answer, the command it runs and the program after the
  // pause read standard input from just after it.
  host_.release_input();
  if (status != ReadStatus::ok) return;
  if (answer.size() >= kPauseLine && !answer.ends_with('\n')) {
    // Decision: an answer longer than its line is taken off the input whole
    // and not run, since running a cut command could do something other
    // than what was typed. The message counts what the user typed: the
    // line holds 128 bytes with its line end, CR LF from a terminal (126
    // characters), LF from a pipe or file (127).
    std::size_t line_end = 0;
    bool more = false;
    char last = answer.back();
    std::string rest;
    while (host_.read_line(rest, kPauseLine) == ReadStatus::ok) {
      more = true;
      if (rest.ends_with('\n')) {
        line_end = (rest.size() >= 2 ? rest[rest.size() - 2] : last) == '\r' ? 2 : 1;
        break;
      }
      last = rest.back();
    }
    host_.release_input();
    // A last line of exactly 128 characters, with no line end, fits.
    if (more) {
      host_.write(Stream::error, "pause: answer longer than " +
                                     std::to_string(kPauseLine - line_end) +
                                     " characters, not run\r\n");
      return;
    }
  }
  if (answer.ends_with('\n')) answer.pop_back();
  if (answer.ends_with('\r')) answer.pop_back();
  while (!answer.empty() && (answer.back() == ' ' || answer.back() == '\t')) answer.pop_back();
  // Decision: an answer of one character (a key pressed to go on, such as
  // "y" or "q") runs nothing, like a blank line; no command is that short.
  if (answer.size() <= 1) return;
  if (answer.find('\0') != std::string::npos) {
    host_.write(Stream::error, "pause: command holds a NUL byte, not run\r\n");
    return;
  }
  std::string program = "/bin/sh";
  std::string flag = "-c";
  // Decision: an empty COMSPEC counts as unset; without one, the POSIX
  // shell is the command interpreter.
  if (const auto comspec = host_.environment("COMSPEC"); comspec && !comspec->empty()) {
    program = *comspec;
    flag = "/c";
  }
  const std::string args[] = {flag, answer};
  host_.flush();
  (void)host_.run_command(program, args);  // its outcome is ignored
}

int Console::end_with(const common::FatalError& error) {
  host_.release_input();  // the statement that failed never finished
  host_.flush();
  host_.write(Stream::error, common::fatal_report(error));
  finish();
  return 1;
}

void Console::finish() {
  if (state_->line_open) host_.write(Stream::output, "\r\n");
  state_->line_open = false;
  host_.flush();
}

bool Console::line_open() const { return state_->line_open; }

}  // namespace console
