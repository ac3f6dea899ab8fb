// The console half of PLOTXY: banner, the own-scales question, typed or
// automatic scales with the frame and pixel tick steps, labels and title.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "vorne/phases.h"
#include "vorne/scan.h"

namespace vorne::detail {

using common::here;
using console::CharField;
using console::FormatItem;
using console::Literal;
using console::RealField;
using console::RecordEnd;
using console::Target;

namespace {

// Scan starts: about half the largest single-precision value.
const f32 kScanLow = std::bit_cast<f32>(0x7F000028u);   // +1.70142E38
const f32 kScanHigh = std::bit_cast<f32>(0xFF000028u);  // -1.70142E38

const std::array<FormatItem, 1> kRealFields{RealField{.repeat = 5, .width = 13, .decimals = 6}};

// Frame end and pixel tick of the X axis from XMIN, XMAX and XTICK.
void x_frame(PLTSTA& s) {
  const f64 sx = scale_factor(s.IXL, s.IXR, s.XMIN, s.XMAX, here(kModule));
  s.IFXR = map_position(s.IXL, sx, s.XMIN, wide(s.XMAX));
  s.IFXL = s.IXL;
}
void x_tick(PLTSTA& s) {
  const f64 sx = scale_factor(s.IXL, s.IXR, s.XMIN, s.XMAX, here(kModule));
  s.IXTICK = pixel_tick(s.IXL, sx, s.XMIN, s.XTICK, here(kModule));
}
void y_frame(PLTSTA& s) {
  const f64 sy = scale_factor(s.IYT, s.IYB, s.YMIN, s.YMAX, here(kModule));
  s.IFYB = map_position(s.IYT, sy, s.YMIN, wide(s.YMAX));
  s.IFYT = s.IYT;
}
void y_tick(PLTSTA& s) {
  const f64 sy = scale_factor(s.IYT, s.IYB, s.YMIN, s.YMAX, here(kModule));
  s.IYTICK = pixel_tick(s.IYT, sy, s.YMIN, s.YTICK, here(kModule));
}

void own_scales(Parts& p) {
  PLTSTA& s = p.s;
  // Equal ends would divide the scale factor by zero. The dialogue asks for
  // the four ends again until both axes have a width, so no such range ever
  // reaches the drawing; at the end of input the read ends the program.
  for (;;) {
    p.console.write_line(" Input Xmin, Xmax, Ymin, Ymax");
    const std::array<Target, 4> ends{&s.XMIN, &s.XMAX, &s.YMIN, &s.YMAX};
    p.console.read_formatted(kRealFields, ends, here(kModule));
    if (wide(s.XMAX) - wide(s.XMIN) != 0.0 && wide(s.YMAX) - wide(s.YMIN) != 0.0) break;
  }
  x_frame(s);
  y_frame(s);
  p.console.write_line(" Xtick, Ytick");
  const std::array<Target, 2> ticks{&s.XTICK, &s.YTICK};
  p.console.read_formatted(kRealFields, ticks, here(kModule));
  x_tick(s);
  y_tick(s);
}

void automatic_scales(Parts& p, const Points& X, const Points& Y, i32 N) {
  PLTSTA& s = p.s;
  s.XMIN = kScanLow;
  s.YMIN = kScanLow;
  s.XMAX = kScanHigh;
  s.YMAX = kScanHigh;
  // A value that is not finite cannot be enclosed by an axis, so the scan
  // passes over it (a NaN fails every comparison anyway) and the axes fit
  // the finite data; the curve runs to the edge of the frame there.
  // The extremes run in locals: kept in the record, every comparison would
  // wait on the store before it. A fatal read in the middle leaves the
  // record as far as the scan got, as it would have without the locals.
  Extremes e{.xmin = s.XMIN, .ymin = s.YMIN, .xmax = s.XMAX, .ymax = s.YMAX};
  const auto keep = [&] {
    s.XMIN = e.xmin;
    s.YMIN = e.ymin;
    s.XMAX = e.xmax;
    s.YMAX = e.ymax;
  };
  const i32 count = N;
  // Up to `readable` no read can fail: those points come straight from the
  // arrays, a block at a time, and a point beyond goes through the checked
  // read, one at a time, which stops the program there.
  const i32 readable = std::min(X.readable(count), Y.readable(count));
  scan_points(e, X.values(), Y.values(), static_cast<std::size_t>(readable));
  try {
    if (readable < count) {
      for (i32 J = readable + 1;; ++J) {
        const f32 x = X(J, here(kModule));
        const f32 y = Y(J, here(kModule));
        scan_point(e, x, y);
        if (J == count) break;  // before J could step past the 32-bit range
      }
    }
  } catch (...) {
    keep();
    throw;
  }
  keep();
  AXSCAL(s.XMIN, s.XMAX, s.XTICK, s.AXLO, s.AXHI);
  s.XMIN = s.AXLO;
  s.XMAX = s.AXHI;
  x_frame(s);
  x_tick(s);
  AXSCAL(s.YMIN, s.YMAX, s.YTICK, s.AXLO, s.AXHI);
  s.YMIN = s.AXLO;
  s.YMAX = s.AXHI;
  y_frame(s);
  y_tick(s);
}

void read_text(Parts& p, std::string_view prompt, std::span<char> text) {
  p.console.write_line(prompt);
  const std::array<FormatItem, 1> field{CharField{.width = static_cast<i32>(text.size())}};
  const std::array<Target, 1> target{text};
  p.console.read_formatted(field, target, here(kModule));
}

}  // namespace

void banner(Parts& p) {
  if (p.profile.banner) {
    // An empty record, the two lines and an empty record, in one write.
    const std::array<FormatItem, 5> lines{
        RecordEnd{}, Literal{" VORNE X-Y PLOTTING PACKAGE, WABRIN PROJECT 2026"}, RecordEnd{},
        Literal{" FREE TO COPY, SHARE AND CHANGE; NO WARRANTY"}, RecordEnd{}};
    p.console.write(lines);
  } else {
    p.console.write_line(" NEW GRAPH");
    p.console.write_line(" ENTER COMMAND");
  }
}

void scale_dialogue(Parts& p, const Points& X, const Points& Y, i32 N) {
  PLTSTA& s = p.s;
  const std::array<FormatItem, 1> one_character{CharField{.width = 1}};
  const std::array<Target, 1> answer{std::span<char>(&s.ANS, 1)};
  for (;;) {
    p.console.write_line(" Do you wish to set your own scales? <Y/N>");
    s.ANS = 'N';
    p.console.read_formatted(one_character, answer, here(kModule));
    if (s.ANS == 'N' || s.ANS == 'n') return automatic_scales(p, X, Y, N);
    if (s.ANS == 'Y' || s.ANS == 'y') return own_scales(p);
  }
}

void label_dialogue(Parts& p) {
  read_text(p, " X LABEL IS = ", p.s.XLABEL);
  read_text(p, " Y LABEL IS =", p.s.YLABEL);
  const std::size_t title_length =
      std::min(static_cast<std::size_t>(std::max(p.profile.title_length, 1)), p.s.TITLE.size());
  read_text(p, " TITLE OF GRAPH", std::span<char>(p.s.TITLE.data(), title_length));
}

}  // namespace vorne::detail
