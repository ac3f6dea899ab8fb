/*
 * Forwards the program's host calls to the wrapped host, adding work to reads and error writes: a
 * late terminal reply is cut out of a line before the line reaches the caller and the echo.
 */
#include "platform/display/view_host.h"

#include "platform/present/term_detect.h"

namespace platform::display_detail {

ViewHost::ViewHost(console::Host& host, std::function<void()> before_error, OutputSink* answers)
    : host_(host), before_error_(std::move(before_error)), answers_(answers) {}

console::ReadStatus ViewHost::read_line(std::string& line, std::size_t max) {
  console::ReadStatus status = host_.read_line(line, max);
  while (late_reply_ && status == console::ReadStatus::ok &&
         line.find('\x1b') != std::string::npos) {
    present::Replies replies;
    present::scan_replies(replies, line);
    // Once the device attributes have come, later lines pass through unscanned.
    if (replies.device_attributes) late_reply_ = false;
    line = replies.typed + replies.pending;
    // A line that held nothing but the reply was never typed: read on.
    if (!line.empty()) break;
    status = host_.read_line(line, max);
  }
  // Runs once for each successful read, after the loop; the window display's sink counts on that
  // to match its lines.
  if (answers_ != nullptr && status == console::ReadStatus::ok) answers_->put(line);
  return status;
}

void ViewHost::release_input() { host_.release_input(); }

void ViewHost::write(console::Stream stream, std::string_view bytes) {
  // The callback may be empty, as it is under the window and without a view.
  if (stream == console::Stream::error && before_error_) before_error_();
  host_.write(stream, bytes);
}

void ViewHost::flush() { host_.flush(); }
bool ViewHost::is_terminal(console::Stream stream) const { return host_.is_terminal(stream); }
int ViewHost::run_command(const std::string& program, std::span<const std::string> args) {
  return host_.run_command(program, args);
}
std::optional<std::string> ViewHost::environment(std::string_view name) const {
  return host_.environment(name);
}

}  // namespace platform::display_detail
