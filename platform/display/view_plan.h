#pragma once
// Which view to start and how the terminal view draws, decided from the
// settings and the facts of the console without touching anything: pure
// functions, tested by tables.

#include <optional>
#include <string>
#include <vector>

#include "common/types.h"
#include "platform/present/term_detect.h"

namespace platform::display_detail {

enum class View : common::u8 { none, terminal, window };

// WABRIN_DISPLAY: nullopt for a bad value; `named` false for unset/"auto".
struct ViewSetting {
  bool named = false;
  View view = View::none;
};
std::optional<ViewSetting> parse_view_setting(const std::optional<std::string>& value);

struct Facts {
  bool window_built_in = false;
  bool desktop = false;  // DISPLAY or WAYLAND_DISPLAY is set
  bool input_terminal = false;
  bool output_terminal = false;
  bool term_known = false;  // TERM is set and is not "dumb"
};

// The views to try, in order; a named view is the only one.
std::vector<View> views_to_try(const ViewSetting& setting, const Facts& facts);

// How the terminal view draws, before and after the start-up question.
struct TermPlan {
  present::TermGraphics graphics = present::kDefaultCharacters;
  bool ask = false;  // put the question to the terminal first
};
TermPlan plan_terminal(const std::optional<present::TermGraphics>& setting, present::Hint hint,
                       bool can_ask);
present::TermGraphics settle_terminal(const TermPlan& plan, present::Hint hint,
                                      const present::Replies& replies);

}  // namespace platform::display_detail
