// The build without SDL2: the window view exists as a name only, so asking
// for it is a clear message instead of a link error.
#include "platform/present/sdl/window.h"

namespace platform::present {

struct Window::Impl {};

bool Window::built_in() { return false; }

std::unique_ptr<Window> Window::open(const WindowOptions&, std::string& error) {
  error = "this build has no window view (install libsdl2-dev and rebuild)";
  return nullptr;
}

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Window::~Window() = default;
void Window::present(const Frame&, SyncReason) {}
Window::Wait Window::wait_readable(int) { return Wait::readable; }
void Window::pump() {}
bool Window::closed() const { return false; }
bool Window::takes_keys() const { return false; }
std::string Window::take_typed() { return {}; }

}  // namespace platform::present
