#pragma once
// A private virtual X server for the window tests, and a screen capture
// read back from xwd's dump. CI has no display, so each test that needs
// one starts its own Xvfb on a free display number and stops it after.

#include <signal.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/process.h"

#if WABRIN_TEST_XLIB
#include <X11/Xlib.h>
#endif

namespace view_test {

class VirtualDisplay {
 public:
  VirtualDisplay() {
    // Xvfb writes the number it chose once it accepts clients.
    server_ = std::make_unique<test_support::Process>(
        "Xvfb", test_support::Channel::pipes,
        test_support::Options{.args = {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-br",
                                       "-nolisten", "tcp"}});
    if (!server_->started() || !server_->wait_for("\n")) return;
    const std::string number = server_->out().substr(0, server_->out().find('\n'));
    if (!number.empty() &&
        std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
      name_ = ":" + number;
  }

  ~VirtualDisplay() {
    // Asked to stop, it removes its lock file and socket.
    if (server_->running()) {
      server_->signal(SIGTERM);
      (void)server_->wait_exit();
    }
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool ready() const { return !name_.empty(); }
  const std::string& name() const { return name_; }

 private:
  std::unique_ptr<test_support::Process> server_;  // stopped with its process group
  std::string name_;
};

// The root window as 0/1 per pixel (1 where white), or empty on failure.
struct Capture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> lit;
  bool mixed = false;  // a pixel neither black nor white was seen
};

inline Capture capture_root(const std::string& display) {
  Capture out;
  const test_support::Result dump =
      test_support::run("xwd", "", {.args = {"-root", "-silent", "-display", display}});
  if (dump.status() != 0) return out;
  const std::vector<unsigned char> data(dump.out.begin(), dump.out.end());
  // The dump starts with 25 big-endian 32-bit header fields.
  auto field = [&](std::size_t i) -> unsigned {
    if (data.size() < 4 * (i + 1)) return 0;
    return (unsigned{data[4 * i]} << 24) | (unsigned{data[4 * i + 1]} << 16) |
           (unsigned{data[4 * i + 2]} << 8) | unsigned{data[4 * i + 3]};
  };
  const unsigned header_size = field(0), width = field(4), height = field(5), byte_order = field(7);
  const unsigned bits_per_pixel = field(11), bytes_per_line = field(12), ncolors = field(19);
  // Packed 24-bit pixels may come in lines padded well beyond 3 * width.
  if (width == 0 || height == 0 || (bits_per_pixel != 24 && bits_per_pixel != 32)) return out;
  const unsigned step = bits_per_pixel / 8;
  if (bytes_per_line < step * width) return out;
  const std::size_t start = std::size_t{header_size} + std::size_t{ncolors} * 12;
  if (data.size() < start + std::size_t{bytes_per_line} * height) return out;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.lit.resize(std::size_t{width} * height);
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x) {
      const unsigned char* p =
          &data[start + std::size_t{y} * bytes_per_line + std::size_t{x} * step];
      const unsigned v = byte_order == 0 || step == 3
                             ? (unsigned{p[0]} | unsigned{p[1]} << 8 | unsigned{p[2]} << 16)
                             : (unsigned{p[3]} | unsigned{p[2]} << 8 | unsigned{p[1]} << 16);
      const unsigned rgb = v & 0xFFFFFFu;
      if (rgb != 0 && rgb != 0xFFFFFFu) out.mixed = true;
      out.lit[std::size_t{y} * width + x] = rgb == 0xFFFFFFu ? 1 : 0;
    }
  return out;
}

// Bounding box of the lit pixels: {left, top, right + 1, bottom + 1}.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
};
inline Box lit_box(const std::vector<unsigned char>& lit, int width, int height) {
  Box b{width, height, 0, 0};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (lit[static_cast<std::size_t>(y * width + x)]) {
        b.left = std::min(b.left, x), b.top = std::min(b.top, y);
        b.right = std::max(b.right, x + 1), b.bottom = std::max(b.bottom, y + 1);
      }
  return b;
}

#if WABRIN_TEST_XLIB
// What a window manager does when the user clicks the close button: a
// WM_DELETE_WINDOW message to the window with that title.
inline bool ask_to_close(const std::string& display_name, const std::string& title) {
  ::Display* d = XOpenDisplay(display_name.c_str());
  if (d == nullptr) return false;
  bool sent = false;
  ::Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(d, root, &root, &parent, &children, &count) != 0) {
    for (unsigned i = 0; i < count && !sent; ++i) {
      char* name = nullptr;
      if (XFetchName(d, children[i], &name) != 0 && name != nullptr) {
        if (title == name) {
          XEvent e{};
          e.xclient.type = ClientMessage;
          e.xclient.window = children[i];
          e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
          e.xclient.format = 32;
          e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
          e.xclient.data.l[1] = CurrentTime;
          sent = XSendEvent(d, children[i], False, NoEventMask, &e) != 0;
        }
        XFree(name);
      }
    }
    if (children != nullptr) XFree(children);
  }
  XSync(d, False);
  XCloseDisplay(d);
  return sent;
}
#endif

}  // namespace view_test
