#pragma once
// A private virtual X server for the window tests, and a screen capture
// read back from xwd's dump. CI has no display, so each test that needs
// one starts its own Xvfb on a free display number and stops it after.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if WABRIN_TEST_XLIB
#include <X11/Xlib.h>
#endif

namespace view_test {

class VirtualDisplay {
 public:
  VirtualDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      // A test that dies without cleaning up must not leave a server behind.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::close(fds[0]);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0), ::dup2(null, 1), ::dup2(null, 2);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-br",
               "-nolisten", "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // Xvfb writes the number it chose once it accepts clients.
    char buffer[32] = {};
    std::size_t got = 0;
    while (got < sizeof buffer - 1) {
      const ssize_t n = ::read(fds[0], buffer + got, sizeof buffer - 1 - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
      if (buffer[got - 1] == '\n') break;
    }
    ::close(fds[0]);
    if (got > 0 && buffer[0] >= '0' && buffer[0] <= '9')
      name_ = ":" + std::string(buffer, got - (buffer[got - 1] == '\n' ? 1 : 0));
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool ready() const { return !name_.empty(); }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// The root window as 0/1 per pixel (1 where white), or empty on failure.
struct Capture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> lit;
  bool mixed = false;  // a pixel neither black nor white was seen
};

inline Capture capture_root(const std::string& display, const std::string& scratch) {
  Capture out;
  const std::string file = scratch + "/root.xwd";
  const std::string cmd =
      "xwd -root -silent -display '" + display + "' > '" + file + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return out;
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) return out;
  std::vector<unsigned char> data;
  unsigned char chunk[65536];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
    data.insert(data.end(), chunk, chunk + n);
  std::fclose(f);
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
