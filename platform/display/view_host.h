#pragma once
// The host the program talks to while a view is up: a decorator that sends
// everything to the real host, with the things a view must see on the way.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/host.h"
#include "platform/screen/screen.h"

namespace platform::display_detail {

// `before_error` runs before each write to standard error; `answers`, when
// set, receives every line read (after any late reply to the start-up
// question is taken out).
class ViewHost final : public console::Host {
 public:
  ViewHost(console::Host& host, std::function<void()> before_error, OutputSink* answers);

  console::ReadStatus read_line(std::string& line, std::size_t max) override;
  void release_input() override;
  void write(console::Stream stream, std::string_view bytes) override;
  void flush() override;
  bool is_terminal(console::Stream stream) const override;
  int run_command(const std::string& program, std::span<const std::string> args) override;
  std::optional<std::string> environment(std::string_view name) const override;

  // The start-up question went unanswered in time: a reply that comes
  // later is taken out of the lines read, so it is never read as an answer.
  void expect_late_reply() { late_reply_ = true; }

 private:
  console::Host& host_;
  std::function<void()> before_error_;
  OutputSink* answers_;
  bool late_reply_ = false;
};

}  // namespace platform::display_detail
