#pragma once
// The window is built as a module of its own, next to the programs, and
// loaded only when a window is actually opened: SDL and the fifty-odd
// libraries it pulls in then cost nothing to a program that never shows
// one. This is the whole interface between the two sides. Both are built
// together by the same compiler, so C++ types may cross it; the entry
// point's name carries a version in case an old module is left lying
// about.

#include <string>

#include "platform/present/sdl/window.h"

namespace platform::present {

// The file name of the module, in the folder of the running program, or
// in this folder beside the library that carries the package.
inline constexpr const char* kWindowModuleFile = "wabrin-window.so";
inline constexpr const char* kLibraryModuleFolder = "vorne/";
inline constexpr const char* kWindowModuleEntry = "wabrin_window_open_v1";
// The same window, taking keys too; a module without it still shows the
// screen, and the answers are typed at the terminal only.
inline constexpr const char* kWindowModuleEntryV2 = "wabrin_window_open_v2";

// An open window, as the module implements it.
class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  virtual void present(const Frame& frame, SyncReason reason) = 0;
  virtual Window::Wait wait_readable(int fd) = 0;
  virtual void pump() = 0;
  virtual bool closed() const = 0;
};

// An open window that is a keyboard too. Its wait_readable() also returns
// Wait::typed once keys were typed.
class WindowBackendV2 : public WindowBackend {
 public:
  // The keys typed since the last call, as console bytes: printable ASCII
  // as itself, Enter '\r', Backspace '\b', Ctrl-Z 0x1A, Ctrl-C 0x03.
  virtual std::string take_typed() = 0;
};

// nullptr with a reason in `error` when no window can be opened.
using OpenWindowBackend = WindowBackend* (*)(const WindowOptions& options, std::string& error);
using OpenWindowBackendV2 = WindowBackendV2* (*)(const WindowOptions& options, std::string& error);

}  // namespace platform::present

#define WABRIN_WINDOW_EXPORT __attribute__((visibility("default")))
// An OpenWindowBackend; the declaration makes the module's definition match it.
extern "C" WABRIN_WINDOW_EXPORT platform::present::WindowBackend* wabrin_window_open_v1(
    const platform::present::WindowOptions& options, std::string& error);
extern "C" WABRIN_WINDOW_EXPORT platform::present::WindowBackendV2* wabrin_window_open_v2(
    const platform::present::WindowOptions& options, std::string& error);
