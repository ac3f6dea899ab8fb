/*
 * Turns the environment settings and the state of standard input and output into one running view.
 * Each setting is parsed first, and a bad value returns nullptr with a message before a view is
 * opened. The candidates from views_to_try are then tried in order and the first that starts is
 * returned; a window that fails to open gives way to the next candidate unless it was asked for by
 * name. Lines typed at a terminal are echoed through the same sink whichever view wins.
 */
#include "platform/display.h"

#include <sys/stat.h>
#include <unistd.h>

#include "common/escape.h"
#include "platform/display/terminal_display.h"
#include "platform/display/window_display.h"
#include "platform/present/sdl/window.h"
#include "platform/present/term_query.h"
#include "platform/present/term_restore.h"

namespace platform {
namespace {

// Scripted runs keep their answers: a pipe, a file or a socket on standard
// input is read as ever. A terminal types too; anything else (/dev/null
// from a desktop's launcher, a descriptor that was closed) leaves the
// window as the only keyboard.
display_detail::WindowInput window_input() {
  using display_detail::WindowInput;
  if (::isatty(STDIN_FILENO) == 1) return WindowInput::both;
  struct stat st {};
  // st is looked at only after fstat has filled it in; when the call fails, as on a closed
  // descriptor, the window becomes the keyboard.
  if (::fstat(STDIN_FILENO, &st) == 0 &&
      (S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode) || S_ISSOCK(st.st_mode)))
    return WindowInput::input_only;
  return WindowInput::window;
}

}  // namespace

std::unique_ptr<Display> start_display(Screen& screen, PosixHost& host, const Environment& env,
                                       std::string& error, std::string_view program) {
  using namespace display_detail;
  // Every setting is checked, used or not, so a typo shows at once.
  const std::optional<std::string> display_value = env.get("WABRIN_DISPLAY");
  const std::optional<ViewSetting> setting = parse_view_setting(display_value);
  if (!setting) {
    // display_value holds a string here: parse_view_setting accepts an unset variable, so only a
    // value that was set can fail.
    error = "WABRIN_DISPLAY=" + common::escaped(*display_value) +
            ": not a view; use window, terminal or none (or leave it unset to choose)";
    return nullptr;
  }
  // Stays empty when WABRIN_TERMINAL is unset, which lets plan_terminal go by the hint instead.
  std::optional<present::TermGraphics> term_setting;
  if (const auto value = env.get("WABRIN_TERMINAL")) {
    term_setting = present::parse_terminal_setting(*value);
    if (!term_setting) {
      error = "WABRIN_TERMINAL=" + common::escaped(*value) + ": use one of " +
              std::string(present::kTerminalSettingValues);
      return nullptr;
    }
  }
  present::WindowShape shape = present::WindowShape::doubled;
  if (const auto value = env.get("WABRIN_WINDOW")) {
    if (*value == "4:3") {
      shape = present::WindowShape::four_three;
    } else if (*value != "16:10") {
      // 16:10 names the default shape, so it passes without changing anything.
      error = "WABRIN_WINDOW=" + common::escaped(*value) + ": use 16:10 (rows doubled) or 4:3";
      return nullptr;
    }
  }
  std::chrono::milliseconds query_wait = present::kQueryTimeout;
  if (const auto value = env.get("WABRIN_QUERY_WAIT")) {
    const auto wait = present::parse_query_wait(*value);
    if (!wait) {
      error = "WABRIN_QUERY_WAIT=" + common::escaped(*value) + ": milliseconds, from 1 to 60000";
      return nullptr;
    }
    query_wait = *wait;
  }

  const bool input_terminal = ::isatty(STDIN_FILENO) == 1;
  const bool output_terminal = ::isatty(STDOUT_FILENO) == 1;
  const std::optional<std::string> term = env.get("TERM");
  // views_to_try weighs these only when no view was named; a named view is held to its own checks
  // in the loop below.
  const Facts facts{
      .window_built_in = present::Window::built_in(),
      .desktop = env.get("DISPLAY").has_value() || env.get("WAYLAND_DISPLAY").has_value(),
      .input_terminal = input_terminal,
      .output_terminal = output_terminal,
      .term_known = term.has_value() && *term != "dumb",
  };

  OutputSink* const echo = host.is_terminal(console::Stream::input) ? &screen.teletype() : nullptr;

  // With WABRIN_DISPLAY unset, on a desktop with a terminal at both ends, the order is window,
  // terminal, none. A named view is the only entry, so its failure has to be reported.
  for (const View view : views_to_try(*setting, facts)) {
    switch (view) {
      case View::none: return std::make_unique<NoDisplay>(host, echo);
      case View::window: {
        // Without a desktop SDL would go on to the console's own display
        // devices; a window is only ever opened on a desktop, unless the
        // user picks SDL's driver himself.
        if (facts.window_built_in && !facts.desktop && !env.get("SDL_VIDEODRIVER")) {
          if (setting->named) {
            error =
                "WABRIN_DISPLAY=window: no desktop to open it on (DISPLAY and "
                "WAYLAND_DISPLAY are unset)";
            return nullptr;
          }
          continue;
        }
        std::string why;
        // A build without the window skips the desktop check above, so the reason given for a
        // named window then comes from here.
        auto window = present::Window::open({.title = std::string(program), .shape = shape}, why);
        if (!window) {
          if (setting->named) {
            error = "WABRIN_DISPLAY=window: " + why;
            return nullptr;
          }
          continue;
        }
        // Armed only once the window is open, so a failed attempt leaves nothing armed for the
        // next view.
        if (input_terminal) present::term_restore::arm(STDIN_FILENO, -1);
        return make_window_display(
            screen, host, std::move(window),
            {.program = std::string(program), .echo = echo, .input = window_input()});
      }
      case View::terminal: {
        // The automatic choice lists this view only when both ends are terminals, so only a named
        // one can fail here.
        if (!output_terminal) {
          error = "WABRIN_DISPLAY=terminal: standard output is not a terminal";
          return nullptr;
        }
        // Arming comes before the query below, which already uses the terminal.
        present::term_restore::arm(input_terminal ? STDIN_FILENO : -1, STDOUT_FILENO);
        const present::TermVariables hints{
            .term = term.value_or(""),
            .term_program = env.get("TERM_PROGRAM").value_or(""),
            .tmux = env.get("TMUX").has_value(),
        };
        const present::Hint hint = present::hint_from_environment(hints);
        // A WABRIN_TERMINAL value settles the graphics without a question. Otherwise asking needs
        // both ends to be terminals, since the reply arrives on standard input: a sixel hint with
        // piped input gives sixel unasked.
        const TermPlan plan = plan_terminal(term_setting, hint, input_terminal && output_terminal);
        present::Replies replies;
        if (plan.ask) {
          replies = present::query_terminal(STDIN_FILENO, STDOUT_FILENO, query_wait);
          // Keys pressed while the query waited were read along with the reply; handing them back
          // keeps them for the program's first read.
          if (!replies.typed.empty()) host.push_input(replies.typed);
        }
        return make_terminal_display(screen, host,
                                     {.view = {.output_fd = STDOUT_FILENO,
                                               .graphics = settle_terminal(plan, hint, replies),
                                               .graphics_width_px = replies.graphics_width_px,
                                               .graphics_height_px = replies.graphics_height_px,
                                               .before_write = [&host] { host.flush(); }},
                                      .echo = echo,
                                      .late_reply = plan.ask && !replies.device_attributes});
      }
    }
  }
  return std::make_unique<NoDisplay>(host, echo);
}

}  // namespace platform
