#include "platform/present/term_view.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/host/write_all.h"
#include "platform/present/kitty.h"
#include "platform/present/sixel.h"
#include "platform/present/term_restore.h"

namespace platform::present {
namespace {

CellStyle cell_style(TermGraphics graphics) {
  switch (graphics) {
    case TermGraphics::braille: return CellStyle::braille;
    case TermGraphics::ascii: return CellStyle::ascii;
    case TermGraphics::blocks:
    case TermGraphics::sixel:
    case TermGraphics::kitty: break;
  }
  return CellStyle::blocks;
}

std::string cursor_to(int row, int column) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

}  // namespace

TermView::TermView(TermViewOptions options) : options_(options) {}

TermView::~TermView() { leave(); }

TermSize TermView::current_size() const {
  TermSize size = options_.size;
  if (!options_.fixed_size) {
    size = {};
    struct winsize ws {};
    if (::ioctl(options_.output_fd, TIOCGWINSZ, &ws) == 0)
      size = {.columns = ws.ws_col,
              .rows = ws.ws_row,
              .width_px = ws.ws_xpixel,
              .height_px = ws.ws_ypixel};
  }
  if (size.width_px <= 0 || size.height_px <= 0) {
    size.width_px = options_.graphics_width_px;
    size.height_px = options_.graphics_height_px;
  }
  return size;
}

std::string TermView::redraw(const Frame& frame, TermGraphics graphics, const TermSize& size) {
  const bool picture = graphics == TermGraphics::sixel || graphics == TermGraphics::kitty;
  if (picture && sixel_fits(size)) {
    std::string out = "\x1b[?25l\x1b[H";
    out += graphics == TermGraphics::sixel ? encode_sixel(frame) : encode_kitty(frame);
    // The cursor goes to the terminal cell over the middle of the emulated
    // cursor's text cell, where the user's typing then appears: the same
    // line as in the character pictures, whatever the terminal's cell size
    // (its top edge may lie in the terminal row above). Unknown cell sizes
    // are taken as 8 x 16, the doubled PC cell.
    const int cell_w = size.columns > 0 && size.width_px > 0 ? size.width_px / size.columns : 8;
    const int cell_h = size.rows > 0 && size.height_px > 0 ? size.height_px / size.rows : 16;
    const int column = std::min<int>(frame.cursor_column, kColumns - 1) * kCellPx + kCellPx / 2;
    const int row = std::min<int>(frame.cursor_row, kRows - 1) * 2 * kCellPx + kCellPx;
    out += cursor_to(row / std::max(cell_h, 1), column / std::max(cell_w, 1));
    out += "\x1b[?25h";
    return out;
  }
  std::string out;
  // A picture that no longer fits goes; the characters take its place.
  if (graphics == TermGraphics::kitty) out = kKittyDelete;
  return out + encode_cells(frame, cell_style(graphics), fit_frame(frame, size.columns, size.rows));
}

void TermView::present(const Frame& frame, SyncReason reason) {
  switch (reason) {
    case SyncReason::mode_change:
      // The dialogue that follows a mode change is the terminal's own text.
      leave();
      return;
    case SyncReason::mode_entered:
      if (frame.graphics()) enter();
      return;
    case SyncReason::exit:
      // Nothing more will be seen: the terminal goes back as it was.
      leave();
      return;
    case SyncReason::before_read:
      if (!frame.graphics()) return;
      enter();
      draw(frame);
      return;
  }
}

void TermView::draw(const Frame& frame) {
  const TermSize size = current_size();
  // A new size leaves old cells where the new picture does not reach.
  if (size.columns != drawn_size_.columns || size.rows != drawn_size_.rows) write("\x1b[2J");
  drawn_size_ = size;
  write(redraw(frame, options_.graphics, size));
}

void TermView::refresh_if_resized(const Frame& frame) {
  if (!alternate_ || !frame.graphics()) return;
  const TermSize size = current_size();
  if (size.columns == drawn_size_.columns && size.rows == drawn_size_.rows &&
      size.width_px == drawn_size_.width_px && size.height_px == drawn_size_.height_px)
    return;
  draw(frame);
}

void TermView::refresh(const Frame& frame) {
  if (!alternate_ || !frame.graphics()) return;
  drawn_size_ = {};  // clears the screen first
  draw(frame);
}

void TermView::enter() {
  if (alternate_) return;
  // Record first: a signal arriving between the two must still leave it.
  term_restore::set_kitty_pictures(options_.graphics == TermGraphics::kitty);
  term_restore::set_alternate_screen(true);
  write("\x1b[?1049h\x1b[2J\x1b[H");
  alternate_ = true;
}

void TermView::leave() {
  if (!alternate_) return;
  // A kitty picture outlives the screen it was put on unless deleted.
  if (options_.graphics == TermGraphics::kitty) write(kKittyDelete);
  write("\x1b[?1049l\x1b[?25h");
  term_restore::set_alternate_screen(false);
  alternate_ = false;
}

void TermView::write(std::string_view bytes) {
  if (options_.before_write) options_.before_write();
  // A slow terminal is waited for. One that went away (EIO after a
  // hang-up) cannot be drawn on; the program goes on without a picture.
  (void)write_all(options_.output_fd, bytes);
}

}  // namespace platform::present
