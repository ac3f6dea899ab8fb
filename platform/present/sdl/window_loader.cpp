// The programs' side of the window: finds the window module next to the
// running program (or the library) and loads it the first time a window is
// opened. Until
// then no SDL library is mapped, so a program that never shows a window
// starts as fast as one built without it.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <string>

#include "common/escape.h"
#include "platform/present/sdl/window.h"
#include "platform/present/sdl/window_module.h"

namespace platform::present {
namespace {

// The folder of the running program's own file, with its slash; empty when
// it cannot be told.
std::string program_folder() {
  std::array<char, 4096> exe{};
  const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= exe.size()) return {};
  std::string path(exe.data(), static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  path.resize(slash + 1);
  return path;
}

// The shared library this code was loaded from, or empty when it is part
// of the program itself.
std::string library_file() {
  static const char marker = 0;
  Dl_info info{};
  link_map* ours = nullptr;
  if (::dladdr1(&marker, &info, reinterpret_cast<void**>(&ours), RTLD_DL_LINKMAP) == 0 ||
      ours == nullptr || info.dli_fname == nullptr)
    return {};
  link_map* program = nullptr;
  void* self = ::dlopen(nullptr, RTLD_LAZY);
  if (self == nullptr || ::dlinfo(self, RTLD_DI_LINKMAP, &program) != 0) return {};
  if (ours == program) return {};
  return info.dli_fname;
}

// The module's path. A program finds it in its own folder: the build tree
// keeps both there. The library finds it in a folder of its own beside
// itself (lib/vorne/ next to lib/libvorne.so), so an installed tree needs no
// programs for a library caller to get a window.
std::string module_path() {
  const std::string library = library_file();
  if (!library.empty()) {
    const std::size_t slash = library.rfind('/');
    const std::string folder = slash == std::string::npos ? "./" : library.substr(0, slash + 1);
    return folder + kLibraryModuleFolder + kWindowModuleFile;
  }
  const std::string folder = program_folder();
  if (folder.empty()) return {};
  return folder + kWindowModuleFile;
}

// Loaded once and kept for the life of the process: SDL keeps threads and
// handlers of its own that must not lose their code under them.
struct Entries {
  OpenWindowBackend v1 = nullptr;
  OpenWindowBackendV2 v2 = nullptr;
};

Entries load(std::string& error) {
  static Entries entry;
  static std::string failure;
  static bool tried = false;
  if (!tried) {
    tried = true;
    const std::string path = module_path();
    if (path.empty()) {
      failure = "the window module cannot be found: the program's own file is unknown";
    } else if (void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); module == nullptr) {
      const char* why = ::dlerror();
      // The path is the program's own folder, which can be named anything.
      failure = "the window module cannot be loaded: " +
                common::escaped(why != nullptr ? std::string(why) : path);
    } else if (void* symbol = ::dlsym(module, kWindowModuleEntry); symbol == nullptr) {
      failure = "the window module " + common::escaped(path) + " is not this program's (no " +
                kWindowModuleEntry + ")";
    } else {
      entry.v1 = reinterpret_cast<OpenWindowBackend>(symbol);
      entry.v2 = reinterpret_cast<OpenWindowBackendV2>(::dlsym(module, kWindowModuleEntryV2));
    }
  }
  if (entry.v1 == nullptr) error = failure;
  return entry;
}

}  // namespace

struct Window::Impl {
  std::unique_ptr<WindowBackend> backend;
  WindowBackendV2* keys = nullptr;  // the same object, when it takes keys
};

// The build has the window when its module lies beside the program; looking
// costs one system call and loads nothing.
bool Window::built_in() {
  const std::string path = module_path();
  return !path.empty() && ::access(path.c_str(), R_OK) == 0;
}

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string& error) {
  const Entries entries = load(error);
  if (entries.v1 == nullptr) return nullptr;
  auto impl = std::make_unique<Impl>();
  if (entries.v2 != nullptr) {
    impl->keys = entries.v2(options, error);
    impl->backend.reset(impl->keys);
  } else {
    impl->backend.reset(entries.v1(options, error));
  }
  if (!impl->backend) return nullptr;
  return std::unique_ptr<Window>(new Window(std::move(impl)));
}

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Window::~Window() = default;

void Window::present(const Frame& frame, SyncReason reason) {
  impl_->backend->present(frame, reason);
}

Window::Wait Window::wait_readable(int fd) { return impl_->backend->wait_readable(fd); }

void Window::pump() { impl_->backend->pump(); }

bool Window::closed() const { return impl_->backend->closed(); }

bool Window::takes_keys() const { return impl_->keys != nullptr; }

std::string Window::take_typed() {
  return impl_->keys != nullptr ? impl_->keys->take_typed() : std::string();
}

}  // namespace platform::present

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WABRIN_WINDOW_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(WABRIN_WINDOW_ASAN)
// libdbus, which SDL opens for the desktop session, keeps a buffer that
// only dbus_shutdown() frees, and shutting the bus down under other users
// is unsafe: that one is not ours to fix. The leak checker reads this from
// the program, not from the module.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif
