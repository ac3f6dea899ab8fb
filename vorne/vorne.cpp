/*
 * Runs the phases of a graph in a fixed order over one persistent record. PLOTXY sets the text
 * lengths and plot edges in s_ before any phase runs, while OVERXY goes straight to the curve with
 * whatever s_ holds. An OVERXY therefore needs an earlier PLOTXY, since the record starts as
 * zeros.
 */
#include "vorne/vorne.h"

#include "vorne/phases.h"

namespace vorne {

namespace {

// Matches the size of XLABEL and YLABEL; a larger value would give WRSTR and WRVSTR a length
// beyond those arrays.
constexpr i32 kLabelLength = 16;

}  // namespace

Vorne::Vorne(Profile profile, console::Console& console, video::Video& video,
             kavrin::Kavrin& kavrin)
    : profile_(profile), console_(console), video_(video), kavrin_(kavrin) {}

void Vorne::PLOTXY(std::span<const f32> X, std::span<const f32> Y, const i32& N) {
  detail::Parts p{profile_, console_, video_, kavrin_, s_};
  s_.LABLEN = kLabelLength;
  // Zero makes labels_and_title fall back to LABLEN: 24 writes 24 characters, 0 writes 16.
  s_.LTITLE = profile_.has_ltitle ? profile_.title_length : 0;
  s_.IXL = 64;
  s_.IYT = 16;
  s_.IXR = 607;
  s_.IYB = 167;
  const detail::Points xs(X, profile_.array_bound);
  const detail::Points ys(Y, profile_.array_bound);
  detail::banner(p);
  detail::scale_dialogue(p, xs, ys, N);
  detail::label_dialogue(p);
  detail::frame_and_ticks(p);
  detail::labels_and_title(p);
  detail::curve(s_, profile_, video_, xs, ys, N);
  video_.SETCUR(0, 0);
  console_.pause(" ");
}

void Vorne::OVERXY(std::span<const f32> X, std::span<const f32> Y, const i32& N) {
  const detail::Points xs(X, profile_.array_bound);
  const detail::Points ys(Y, profile_.array_bound);
  detail::curve(s_, profile_, video_, xs, ys, N);
  video_.SETCUR(0, 0);
  console_.pause(" ");
}

void Vorne::PLTEND() { video_.SETTXT(); }

namespace detail {

void labels_and_title(Parts& p) {
  const PLTSTA& s = p.s;
  video::Video& v = p.video;
  v.SETCUR(30, 24);
  const char* text = s.XLABEL.data();
  v.WRSTR(text, s.LABLEN);
  v.SETCUR(0, 7);
  text = s.YLABEL.data();
  v.WRVSTR(text, s.LABLEN);
  v.SETCUR(p.profile.title_column, 0);
  text = s.TITLE.data();
  v.WRSTR(text, s.LTITLE != 0 ? s.LTITLE : s.LABLEN);
}

}  // namespace detail

}  // namespace vorne
