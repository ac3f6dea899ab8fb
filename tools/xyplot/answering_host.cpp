/*
 * Each write to standard output is remembered as the current prompt, and the next read turns that
 * text into a question and looks for a stored answer. A read uses the prompt up, so a second read
 * with no write between counts as an unknown question. One-shot flags, set before a pause, decide
 * whether that pause is answered at once or handed to the inner host, and whether a command may
 * follow it.
 */
#include "tools/xyplot/answering_host.h"

#include <array>
#include <utility>

namespace xyplot {
namespace {

constexpr std::size_t kLabelLength = 16;
constexpr std::size_t kTitleLength = 24;

// Gives answer_for something that outlives the call to refer to when a question has no stored
// answer.
const std::optional<std::string> kNone;

}  // namespace

std::string label_with(std::string_view text, std::string_view suffix, std::size_t length) {
  std::string out(text);
  // What the field would read: up to the line end.
  if (const std::size_t end = out.find_first_of("\r\n"); end != std::string::npos) out.resize(end);
  if (suffix.empty()) return out;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  // With length 16 and suffix " E-7" the room is 12: "DISTANCE IN METRES" is cut to "DISTANCE IN
  // ", loses its last blank, and becomes "DISTANCE IN E-7". A suffix longer than the length leaves
  // no room, and the label is then dropped entirely.
  const std::size_t room = length > suffix.size() ? length - suffix.size() : 0;
  if (out.size() > room) out.resize(room);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  // The suffix begins with a blank; a label that is empty needs none.
  if (out.empty()) suffix.remove_prefix(1);
  return out + std::string(suffix);
}

Question AnsweringHost::question(std::string_view prompt) {
  struct Row {
    std::string_view text;
    Question question;
  };
  // Compared whole, trailing blanks included: the X prompt ends in a blank and the Y prompt does
  // not.
  static constexpr std::array<Row, 6> kPrompts{{
      {"Do you wish to set your own scales? <Y/N>", Question::own_scales},
      {"Input Xmin, Xmax, Ymin, Ymax", Question::ends},
      {"Xtick, Ytick", Question::ticks},
      {"X LABEL IS = ", Question::x_label},
      {"Y LABEL IS =", Question::y_label},
      {"TITLE OF GRAPH", Question::title},
  }};
  while (prompt.starts_with("\r\n")) prompt.remove_prefix(2);
  if (prompt == " \r\n") return Question::pause;
  for (const Row& row : kPrompts)
    if (prompt == row.text) return row.question;
  return Question::other;
}

const std::optional<std::string>& AnsweringHost::answer_for(Question q) const {
  switch (q) {
    case Question::own_scales: return answers_.own_scales;
    case Question::ends: return answers_.ends;
    case Question::ticks: return answers_.ticks;
    case Question::x_label: return answers_.x_label;
    case Question::y_label: return answers_.y_label;
    case Question::title: return answers_.title;
    case Question::pause:
    case Question::other: break;
  }
  return kNone;
}

console::ReadStatus AnsweringHost::read_line(std::string& line, std::size_t max) {
  const Question q = question(prompt_);
  prompt_.clear();
  in_asked_pause_ = false;
  if (q == Question::pause) {
    // A quiet pause takes precedence, leaving a requested real pause pending for a later one.
    const bool quiet = quiet_pause_ || (mode_ == Mode::batch && !asked_pause_);
    quiet_pause_ = false;
    if (quiet) {
      line = "\n";
      return console::ReadStatus::ok;
    }
    in_asked_pause_ = asked_pause_;
    asked_pause_ = false;
    return inner_.read_line(line, max);
  }
  // The dialogue asks for the ends again when they coincide; asked twice,
  // the same answer would only be refused again.
  if (q == Question::ends && answers_.ends && ends_answered_) {
    // Ending the input here keeps a batch run from repeating a refused answer forever.
    if (mode_ == Mode::batch) return console::ReadStatus::end_of_input;
    return inner_.read_line(line, max);
  }
  if (q == Question::ends) ends_answered_ = true;
  if (const std::optional<std::string>& answer = answer_for(q)) {
    std::string text = *answer;
    if (q == Question::x_label) text = label_with(text, answers_.x_suffix, kLabelLength);
    if (q == Question::y_label) text = label_with(text, answers_.y_suffix, kLabelLength);
    if (q == Question::title && text.size() > kTitleLength) text.resize(kTitleLength);
    // On a terminal the answer shows where it would have been typed.
    if (mode_ == Mode::interactive && inner_.is_terminal(console::Stream::input) &&
        inner_.is_terminal(console::Stream::output))
      inner_.write(console::Stream::output, text + "\r\n");
    line = text + "\n";
    return console::ReadStatus::ok;
  }
  if (mode_ == Mode::batch) return console::ReadStatus::end_of_input;  // every answer is known
  const console::ReadStatus status = inner_.read_line(line, max);
  // A typed label still says how its values are shown.
  if (status == console::ReadStatus::ok &&
      ((q == Question::x_label && !answers_.x_suffix.empty()) ||
       (q == Question::y_label && !answers_.y_suffix.empty()))) {
    // The line end is noted first because label_with drops it; the view refers to a literal, so it
    // stays valid while line is replaced.
    const std::string_view ending = line.ends_with("\r\n") ? "\r\n"
                                    : line.ends_with('\n') ? "\n"
                                                           : "";
    line = label_with(line, q == Question::x_label ? answers_.x_suffix : answers_.y_suffix,
                      kLabelLength) +
           std::string(ending);
  }
  return status;
}

void AnsweringHost::write(console::Stream stream, std::string_view bytes) {
  if (stream == console::Stream::output) {
    // A bare line break leaves the earlier prompt in place. Recording comes before the output is
    // dropped, since batch mode still has to recognise its questions.
    if (bytes != "\r\n") prompt_ = bytes;
    if (mode_ == Mode::batch || quiet_pause_) return;
  }
  inner_.write(stream, bytes);
}

bool AnsweringHost::is_terminal(console::Stream stream) const {
  if (mode_ == Mode::batch && stream != console::Stream::error) return false;
  return inner_.is_terminal(stream);
}

int AnsweringHost::run_command(const std::string& program, std::span<const std::string> args) {
  // In batch mode a pause is never a command; the wait of --persist neither.
  if (mode_ == Mode::batch || in_asked_pause_) {
    // The refusal covers one command; the next read clears the flag as well.
    in_asked_pause_ = false;
    return -1;
  }
  return inner_.run_command(program, args);
}

}  // namespace xyplot
