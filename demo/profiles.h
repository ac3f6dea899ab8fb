/*
 * demo::Package hands the nested parts of one row to the console, number writer and plot package,
 * while `module` labels the source positions in fatal reports.
 */
#pragma once
// Every difference between the two deliverables, named once: one row each.

#include <string_view>

#include "console/console.h"
#include "kavrin/kavrin.h"
#include "vorne/vorne.h"

namespace demo {

struct Profile {
  std::string_view module;
  vorne::Profile plot;
  kavrin::Profile number;
  console::Profile console;
};

// The callable library in libvorne builds on this row too, so a change here also reaches its
// callers.
inline constexpr Profile kWabrin{
    .module = "wabrin",
    .plot = {.banner = true,
             .title_length = 24,
             .has_ltitle = true,
             .title_column = 28,
             .clamp_to_frame = true,
             .array_bound = 0},
    .number = {.round_fraction = true, .power_of_ten_fix = true},
    .console = {.strip_trailing_nul = true, .append_missing_lf = true}};

// Digits are cut here, not rounded: 1.99999 gives 1.999, where kWabrin gives 2.0.
inline constexpr Profile kWabrin1{
    .module = "wabrin1",
    .plot = {.banner = false,
             .title_length = 16,
             .has_ltitle = false,
             .title_column = 30,
             .clamp_to_frame = false,
             .array_bound = 101},
    .number = {.round_fraction = false, .power_of_ten_fix = false},
    .console = {.strip_trailing_nul = false, .append_missing_lf = false}};

}  // namespace demo
