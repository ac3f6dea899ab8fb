// The whole demonstration dialogue on hostile input, in-process. The first
// byte of a fuzz input picks the build, the two terminal facts, whether the
// rest is typed as lines or handed over as raw bytes, whether the session
// runs a second time on the recording display of the unit tests to compare
// with the emulated screen the programs run on, and whether COMSPEC is set;
// the rest is standard input. The cycle has no end of its own, so every run
// must end with exactly one fatal report and status 1, whatever was typed.
// The pause's commands are only recorded by the scripted host, never started.
//
// Checked besides: no bare LF reaches the console; every command the pause
// starts is one flushed, non-empty line for the interpreter; and the two
// displays give the same reports, commands and input read, and, where no
// console output is echoed on the screen, the same cells, cursor and mode.
//
// Without libFuzzer the same entry replays files: every byte of 0..63 as
// the first byte, each file's contents as the input.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "demo/profiles.h"
#include "demo/run.h"
#include "platform/screen/screen.h"
#include "tests/support/recording_bios.h"
#include "tests/support/scripted_host.h"

namespace {

// A whole cycle of answers is a few dozen bytes; beyond a few kilobytes an
// input only repeats cycles, each of which draws a full graph.
constexpr std::size_t kMaxInput = 4096;

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "dialogue_fuzz: %s\n", what);
    __builtin_trap();
  }
}

// The scripted console as the real host presents it: reads are sync points
// of the screen, and output to a console that is a terminal also reaches
// the screen's teletype.
class ScreenHost final : public console::Host {
 public:
  ScreenHost(test_support::ScriptedHost& inner, platform::Screen* screen)
      : inner_(inner), screen_(screen) {}
  console::ReadStatus read_line(std::string& line, std::size_t max) override {
    if (screen_ != nullptr) screen_->sync(platform::SyncReason::before_read);
    return inner_.read_line(line, max);
  }
  void write(console::Stream s, std::string_view bytes) override {
    inner_.write(s, bytes);
    if (screen_ != nullptr && s == console::Stream::output &&
        inner_.is_terminal(console::Stream::output)) {
      screen_->teletype().put(bytes);
    }
  }
  void flush() override { inner_.flush(); }
  bool is_terminal(console::Stream s) const override { return inner_.is_terminal(s); }
  int run_command(const std::string& program, std::span<const std::string> args) override {
    require(args.size() == 2, "command arguments");
    require((program == "/bin/sh" && args[0] == "-c") || args[0] == "/c", "interpreter flag");
    const std::string_view line = args[1];
    require(line.size() > 1, "command too short to run");
    require(line.find_first_of(std::string_view("\0\n", 2)) == std::string_view::npos,
            "command holds a NUL or a line end");
    const int status = inner_.run_command(program, args);
    require(inner_.flushed_before_last_command(), "output not flushed before a command");
    return status;
  }
  std::optional<std::string> environment(std::string_view n) const override {
    return inner_.environment(n);
  }

 private:
  test_support::ScriptedHost& inner_;
  platform::Screen* screen_;
};

// What a run leaves behind on its display.
struct Outcome {
  int status = 0;
  std::array<common::u8, platform::kColumns * platform::kRows> cells{};
  int cursor_row = 0;
  int cursor_column = 0;
  int mode = 0;
};

// The DOS character output of the screen, through the host as the real
// program sends it: in order among the console's bytes, and echoed on the
// screen when standard output is the console.
class HostStdout final : public platform::OutputSink {
 public:
  explicit HostStdout(console::Host& host) : host_(host) {}
  void put(std::string_view bytes) override { host_.write(console::Stream::output, bytes); }

 private:
  console::Host& host_;
};

Outcome run_on_screen(const demo::Profile& profile, test_support::ScriptedHost& scripted) {
  // The screen is large; keep it off the stack.
  const auto screen = std::make_unique<platform::Screen>();
  ScreenHost host(scripted, screen.get());
  HostStdout out(host);
  screen->set_stdout(&out);
  Outcome o;
  o.status = demo::run(profile, host, *screen);
  screen->sync(platform::SyncReason::exit);
  const platform::Frame& f = screen->frame();
  o.cells = f.cells;
  o.cursor_row = f.cursor_row;
  o.cursor_column = f.cursor_column;
  o.mode = f.mode;
  return o;
}

Outcome run_recorded(const demo::Profile& profile, test_support::ScriptedHost& scripted) {
  const auto bios = std::make_unique<test_support::RecordingBios>(
      scripted.is_terminal(console::Stream::output) ? test_support::StdoutIs::console
                                                    : test_support::StdoutIs::redirected);
  ScreenHost host(scripted, nullptr);
  Outcome o;
  o.status = demo::run(profile, host, *bios);
  for (int r = 0; r < platform::kRows; ++r)
    for (int c = 0; c < platform::kColumns; ++c)
      o.cells[static_cast<std::size_t>(r * platform::kColumns + c)] = bios->cell(r, c);
  o.cursor_row = bios->cursor().row;
  o.cursor_column = bios->cursor().column;
  o.mode = bios->mode();
  return o;
}

std::size_t count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + what.size()))
    ++n;
  return n;
}

void run_case(unsigned selector, std::string_view input) {
  if (input.size() > kMaxInput) input = input.substr(0, kMaxInput);
  const demo::Profile& profile = (selector & 1u) != 0 ? demo::kWabrin1 : demo::kWabrin;
  const test_support::Terminals terminals{.input = (selector & 2u) != 0,
                                          .output = (selector & 4u) != 0};
  test_support::ScriptedHost scripted({}, terminals);
  if ((selector & 8u) != 0) {
    scripted.feed(input);
  } else {
    // As typed: each LF ends a line, which gets the line end of the
    // channel; a last line without one is still typed out.
    while (!input.empty()) {
      const std::size_t lf = input.find('\n');
      scripted.feed_line(input.substr(0, lf));
      input.remove_prefix(lf == std::string_view::npos ? input.size() : lf + 1);
    }
  }
  if ((selector & 32u) != 0) scripted.set_environment("COMSPEC", "/fuzz/command.com");

  test_support::ScriptedHost replay = scripted;
  const Outcome on_screen = run_on_screen(profile, scripted);
  require(on_screen.status == 1, "exit status");
  if ((selector & 16u) != 0) {
    // The same session on the recording display: the dialogue must not
    // depend on which display it draws on, and where no console output is
    // echoed on the screen both keep the same characters in the same cells.
    const Outcome recorded = run_recorded(profile, replay);
    require(recorded.status == 1, "exit status on the recording display");
    require(replay.error() == scripted.error(), "reports differ between displays");
    require(replay.commands() == scripted.commands(), "commands differ between displays");
    require(replay.unread() == scripted.unread(), "input read differs between displays");
    if (!terminals.output) {
      require(recorded.cells == on_screen.cells, "cells differ between displays");
      require(recorded.cursor_row == on_screen.cursor_row &&
                  recorded.cursor_column == on_screen.cursor_column,
              "cursor differs between displays");
      require(recorded.mode == on_screen.mode, "mode differs between displays");
    }
  }
  const std::string& err = scripted.error();
  require(count(err, ") : run-time error F") == 1, "not exactly one fatal report");
  require(err.ends_with("\r\n"), "report not ended");
  const std::string& out = scripted.output();
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\n') require(i > 0 && out[i - 1] == '\r', "bare LF on the console");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  run_case(data[0], std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  return 0;
}
