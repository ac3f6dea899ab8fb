#pragma once
// xyplot's own way of answering the plot package's dialogue: a console::Host
// that stands between the console and the real host, tells each question by
// the prompt written before it, and answers the questions it has answers for
// itself. Everything else goes to the real host.
//
// In batch mode nothing reaches standard output (the dialogue's output is
// dropped), the console sees redirected streams, every pause is answered
// with an empty line, and no command is ever run. In the interactive mode
// the questions without an answer are asked as they always are; an answer
// given by xyplot is shown after its prompt on a terminal, as if typed.

#include <optional>
#include <string>

#include "console/host.h"

namespace xyplot {

enum class Question { own_scales, ends, ticks, x_label, y_label, title, pause, other };

struct Answers {
  std::optional<std::string> own_scales;  // "Y" or "N"
  std::optional<std::string> ends, ticks;
  std::optional<std::string> x_label, y_label, title;
  // Appended to the label, answered or typed, so that it says how the
  // values are shown; the label is cut first to keep it whole.
  std::string x_suffix, y_suffix;
};

enum class Mode { batch, interactive };

// The label as the package will keep it: `text` cut so that `suffix` fits
// in `length` characters, then the suffix.
std::string label_with(std::string_view text, std::string_view suffix, std::size_t length);

class AnsweringHost final : public console::Host {
 public:
  AnsweringHost(console::Host& inner, Answers answers, Mode mode)
      : inner_(inner), answers_(std::move(answers)), mode_(mode) {}

  // The next pause is answered with an empty line and its output dropped,
  // whatever the mode: the pause between two runs of one curve.
  void answer_next_pause() { quiet_pause_ = true; }
  // The next pause goes to the real host even in batch mode, never running
  // a command: the wait of --persist.
  void ask_next_pause() { asked_pause_ = true; }

  console::ReadStatus read_line(std::string& line, std::size_t max) override;
  void write(console::Stream stream, std::string_view bytes) override;
  void flush() override { inner_.flush(); }
  bool is_terminal(console::Stream stream) const override;
  int run_command(const std::string& program, std::span<const std::string> args) override;
  std::optional<std::string> environment(std::string_view name) const override {
    return inner_.environment(name);
  }

  // Which question a prompt (the last text written before a read) asks.
  static Question question(std::string_view prompt);

 private:
  const std::optional<std::string>& answer_for(Question q) const;

  console::Host& inner_;
  Answers answers_;
  Mode mode_;
  std::string prompt_;  // the last text written to standard output
  bool quiet_pause_ = false;
  bool asked_pause_ = false;
  bool in_asked_pause_ = false;
  bool ends_answered_ = false;
};

}  // namespace xyplot
