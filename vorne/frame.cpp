// The first half of the drawing: graphics mode, the frame, tick marks along
// the bottom and the left edge, and the value of every tick beside it.

#include "vorne/phases.h"

namespace vorne::detail {

using common::here;
namespace ck = common::ck;

namespace {

constexpr i32 kMarkPx = 8;
constexpr i32 kXLabelRow = 22;
constexpr i32 kYLabelColumn = 2;

}  // namespace

void frame_and_ticks(Parts& p) {
  const PLTSTA& s = p.s;
  video::Video& v = p.video;
  v.SETGRF();
  v.DRLINE(s.IFXL, s.IFYB, s.IFXR, s.IFYB);
  v.DRLINE(s.IFXL, s.IFYT, s.IFXL, s.IFYB);
  v.DRLINE(s.IFXL, s.IFYT, s.IFXR, s.IFYT);
  v.DRLINE(s.IFXR, s.IFYT, s.IFXR, s.IFYB);

  // This counts intervals, not marks: 0 to 10 by 2.5 gives 4, and the inclusive loops then make 5
  // marks and 5 values. A step of zero gives -1, which skips both X loops.
  const i32 nx = tick_count(s.XMIN, s.XMAX, s.XTICK, here(kModule));
  const i32 mark_top = ck::sub(s.IFYB, kMarkPx, here(kModule));
  for (i32 k = 0; k <= nx; ++k) {
    const i32 px = ck::add(s.IFXL, ck::mul(k, s.IXTICK, here(kModule)), here(kModule));
    v.DRLINE(px, s.IFYB, px, mark_top);
  }
  const i32 ny = tick_count(s.YMIN, s.YMAX, s.YTICK, here(kModule));
  const i32 mark_right = ck::add(s.IFXL, kMarkPx, here(kModule));
  for (i32 k = 0; k <= ny; ++k) {
    // Marks step down from the top edge, while the value rows further below step up from the
    // bottom.
    const i32 py = ck::add(s.IFYT, ck::mul(k, s.IYTICK, here(kModule)), here(kModule));
    v.DRLINE(s.IFXL, py, mark_right, py);
  }

  const f32 R = label_row_base(s.IFYT, s.IFYB, here(kModule));
  for (i32 k = 0; k <= nx; ++k) {
    const i32 mark = ck::add(ck::mul(k, s.IXTICK, here(kModule)), s.IFXL, here(kModule));
    const i32 column = x_label_column(mark);
    v.SETCUR(column, kXLabelRow);
    // Computed afresh from k, so rounding does not build up from tick to tick.
    const f32 value = common::store(wide(k) * wide(s.XTICK) + wide(s.XMIN));
    p.kavrin.KAVRIN(value);
  }
  for (i32 k = 0; k <= ny; ++k) {
    // With IFYT 0, IFYB 160 and IYTICK 40, R is 21, so k = 0 lands on row 21 and k = 1 on row 16.
    const i32 row = y_label_row(R, ck::mul(k, s.IYTICK, here(kModule)));
    v.SETCUR(kYLabelColumn, row);
    const f32 value = common::store(wide(k) * wide(s.YTICK) + wide(s.YMIN));
    p.kavrin.KAVRIN(value);
  }
}

}  // namespace vorne::detail
