#pragma once
// The window view: the emulated monitor in a desktop window. It shows the
// screen in both modes (text mode is the dialogue as the PC would show it),
// line-doubled to at least 640 x 400, scaled by whole numbers with the
// nearest pixel so dots stay crisp, letterboxed to keep the shape when the
// window is resized, with a 4:3 shape on request (F4 switches).
//
// The picture is taken at sync points. While the program waits for input
// the window keeps redrawing and resizing: wait_readable() polls the input
// and pumps window events meanwhile. Closing the window is reported there.
//
// Only present/sdl/window.cpp includes SDL; without SDL in the build,
// open() says so and returns nothing.

#include <memory>
#include <string>

#include "platform/present/window_layout.h"
#include "platform/screen/screen.h"

namespace platform::present {

struct WindowOptions {
  std::string title = "wabrin";
  WindowShape shape = WindowShape::doubled;
};

class Window final : public Presenter {
 public:
  // Whether this build has the window at all.
  static bool built_in();
  // nullptr with a reason in `error` when no window can be opened.
  static std::unique_ptr<Window> open(const WindowOptions& options, std::string& error);

  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void present(const Frame& frame, SyncReason reason) override;

  enum class Wait : u8 { readable, closed, typed };
  // Returns once `fd` is readable (or has ended), the user closed the
  // window, or keys were typed in it (take_typed()). A negative `fd` is
  // never readable: only the window can end the wait.
  Wait wait_readable(int fd);
  // Whether keys typed in the window reach the program (a module of an
  // older make shows the screen only).
  bool takes_keys() const;
  // The keys typed since the last call, as console bytes: printable ASCII
  // as itself, Enter '\r', Backspace '\b', Ctrl-Z 0x1A, Ctrl-C 0x03.
  std::string take_typed();
  // Handles the events already queued, without waiting.
  void pump();
  bool closed() const;

 private:
  struct Impl;
  explicit Window(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::present
