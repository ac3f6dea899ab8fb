#include "platform/display/view_plan.h"

namespace platform::display_detail {

std::optional<ViewSetting> parse_view_setting(const std::optional<std::string>& value) {
  if (!value || *value == "auto") return ViewSetting{};
  if (*value == "window") return ViewSetting{.named = true, .view = View::window};
  if (*value == "terminal") return ViewSetting{.named = true, .view = View::terminal};
  if (*value == "none") return ViewSetting{.named = true, .view = View::none};
  return std::nullopt;
}

std::vector<View> views_to_try(const ViewSetting& setting, const Facts& facts) {
  if (setting.named) return {setting.view};
  std::vector<View> out;
  if (facts.window_built_in && facts.desktop) out.push_back(View::window);
  // Without TERM nothing is known about how to drive the terminal, and a
  // test harness's pseudo-terminal usually has none: stay out of its way.
  if (facts.input_terminal && facts.output_terminal && facts.term_known)
    out.push_back(View::terminal);
  out.push_back(View::none);
  return out;
}

TermPlan plan_terminal(const std::optional<present::TermGraphics>& setting, present::Hint hint,
                       bool can_ask) {
  if (setting) return {.graphics = *setting, .ask = false};
  switch (hint) {
    case present::Hint::characters: return {.graphics = present::kDefaultCharacters};
    case present::Hint::ascii: return {.graphics = present::TermGraphics::ascii};
    case present::Hint::sixel:
      // Known to draw sixel; asking still measures the area it has.
      return {.graphics = present::TermGraphics::sixel, .ask = can_ask};
    case present::Hint::kitty: return {.graphics = present::TermGraphics::kitty, .ask = can_ask};
    case present::Hint::ask: break;
  }
  return {.graphics = present::kDefaultCharacters, .ask = can_ask};
}

present::TermGraphics settle_terminal(const TermPlan& plan, present::Hint hint,
                                      const present::Replies& replies) {
  if (!plan.ask) return plan.graphics;
  // The terminal's own answer beats the name it goes by; sixel comes first
  // where both are offered.
  if (replies.device_attributes) {
    if (replies.sixel) return present::TermGraphics::sixel;
    if (replies.kitty) return present::TermGraphics::kitty;
    return present::kDefaultCharacters;
  }
  if (hint == present::Hint::sixel) return present::TermGraphics::sixel;
  if (hint == present::Hint::kitty) return present::TermGraphics::kitty;
  return present::kDefaultCharacters;
}

}  // namespace platform::display_detail
