#pragma once
// The terminal view: while graphics mode is on, the terminal shows the
// emulated screen on its alternate screen, as one sixel image where that
// fits, as character cells elsewhere; in text mode the dialogue is the
// terminal's own text and the view writes nothing. The picture is drawn at
// the sync points (a read about to block, program end), so the dialogue's
// bytes written meanwhile are painted over by the screen that shows them.
//
// It writes only to `output_fd`, which the caller has checked is a
// terminal, and leaves the alternate screen on a mode change and when it is
// destroyed. term_restore does the same on signals.

#include <functional>

#include "platform/present/term_cells.h"
#include "platform/present/term_detect.h"
#include "platform/screen/screen.h"

namespace platform::present {

struct TermViewOptions {
  int output_fd = 1;
  TermGraphics graphics = kDefaultCharacters;
  // The sixel area the terminal reported when asked, 0 when it did not say;
  // used where TIOCGWINSZ gives no pixel size.
  int graphics_width_px = 0;
  int graphics_height_px = 0;
  // Runs before the view writes anything, so bytes the program has written
  // but not yet sent (a buffering host) keep their place before ours.
  std::function<void()> before_write{};
  // Tests fix the size instead of asking the descriptor.
  bool fixed_size = false;
  TermSize size{};
};

class TermView final : public Presenter {
 public:
  explicit TermView(TermViewOptions options);
  ~TermView() override;
  TermView(const TermView&) = delete;
  TermView& operator=(const TermView&) = delete;

  void present(const Frame& frame, SyncReason reason) override;

  // Draws `frame` again when the terminal's size changed since the last
  // picture (called while a read waits).
  void refresh_if_resized(const Frame& frame);
  // Draws `frame` again whatever the size (the terminal lost the picture,
  // as after the program was stopped and went on).
  void refresh(const Frame& frame);

  // Leaves the alternate screen now (before a fatal report is written to
  // the same terminal, so the report stays readable afterwards).
  void leave();

  // The bytes for one redraw of a graphics frame at `size`: a sixel image
  // when chosen and it fits, character cells otherwise.
  static std::string redraw(const Frame& frame, TermGraphics graphics, const TermSize& size);

 private:
  TermSize current_size() const;
  void enter();
  void write(std::string_view bytes);

  void draw(const Frame& frame);

  TermViewOptions options_;
  bool alternate_ = false;
  TermSize drawn_size_{};
};

}  // namespace platform::present
