#pragma once
// A console::Host for the benchmarks: answer lines handed out in a circle,
// everything written thrown away, no terminal and no environment. It costs
// next to nothing, so what is timed is the console's own work.

#include <string>
#include <utility>
#include <vector>

#include "console/host.h"

namespace bench {

class BenchHost final : public console::Host {
 public:
  explicit BenchHost(std::vector<std::string> lines = {}) : lines_(std::move(lines)) {}
  void set_lines(std::vector<std::string> lines) {
    lines_ = std::move(lines);
    next_ = 0;
  }

  console::ReadStatus read_line(std::string& line, std::size_t max) override {
    if (lines_.empty()) return console::ReadStatus::end_of_input;
    const std::string& text = lines_[next_];
    next_ = (next_ + 1) % lines_.size();
    line.assign(text, 0, max);
    return console::ReadStatus::ok;
  }
  void write(console::Stream, std::string_view) override {}
  void flush() override {}
  bool is_terminal(console::Stream) const override { return false; }
  int run_command(const std::string&, std::span<const std::string>) override { return 0; }
  std::optional<std::string> environment(std::string_view) const override { return std::nullopt; }

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

}  // namespace bench
