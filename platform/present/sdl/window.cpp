// The window module: everything that touches SDL. Loaded by the programs
// only when they open a window (see window_module.h).
#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include "platform/present/sdl/window_module.h"

namespace platform::present {
namespace {

constexpr common::u32 kWhite = 0xFFFFFFFFu;
constexpr common::u32 kBlack = 0xFF000000u;
// Long enough to cost nothing while idle, short enough that a resize or an
// uncovered window is redrawn without a visible lag.
constexpr int kPollMs = 30;
constexpr common::u64 kRefreshMs = 250;

struct SdlWindow final : WindowBackendV2 {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  WindowShape shape = WindowShape::doubled;
  bool closed_ = false;
  bool stale = true;  // the window needs drawing
  std::string typed;  // console bytes of the keys typed, not yet taken
  common::u64 last_render_ms = 0;
  std::array<common::u32, kWidthPx * kHeightPx> rgba{};

  SdlWindow() = default;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  ~SdlWindow() override {
    if (texture != nullptr) SDL_DestroyTexture(texture);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    // SDL's video subsystem stays up until the process ends: quitting it
    // unloads the X libraries it opened, and buys nothing this late.
  }

  void upload(const Frame& frame, bool show_cursor) {
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = frame.pixels[i] != 0 ? kWhite : kBlack;
    // The text screen's cursor: an underline in the bottom row of its cell
    // while the program waits for an answer. Graphics mode has none.
    if (show_cursor && !frame.graphics() && frame.cursor_row < kRows &&
        frame.cursor_column < kColumns) {
      const std::size_t y = static_cast<std::size_t>(frame.cursor_row * kCellPx + kCellPx - 1);
      const std::size_t x = static_cast<std::size_t>(frame.cursor_column * kCellPx);
      for (std::size_t i = 0; i < static_cast<std::size_t>(kCellPx); ++i)
        rgba[y * kWidthPx + x + i] = kWhite;
    }
    SDL_UpdateTexture(texture, nullptr, rgba.data(),
                      kWidthPx * static_cast<int>(sizeof(common::u32)));
  }

  void render() {
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    const Placement p = place_picture(shape, w, h);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const SDL_Rect target{p.left, p.top, p.width, p.height};
    SDL_RenderCopy(renderer, texture, nullptr, &target);
    SDL_RenderPresent(renderer);
  }

  void handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT: closed_ = true; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
        // Uncovered, resized or shown again: the picture is drawn anew.
        stale = true;
        break;
      case SDL_TEXTINPUT:
        // What the key produced, Shift and layout applied; the console
        // takes printable ASCII, as its font shows nothing else.
        for (const char* c = e.text.text; *c != '\0'; ++c)
          if (*c >= 32 && *c <= 126) typed += *c;
        break;
      case SDL_KEYDOWN:
        key(e.key.keysym);
        if (e.key.keysym.sym == SDLK_F4) {
          shape = shape == WindowShape::doubled ? WindowShape::four_three : WindowShape::doubled;
          SDL_SetWindowMinimumSize(window, kWidthPx, shape == WindowShape::doubled ? 400 : 480);
          stale = true;
        }
        break;
      default: break;
    }
  }

  // The keys that give no text: the line end, the take-back and the two
  // control keys the console knows.
  void key(const SDL_Keysym& k) {
    const bool control = (k.mod & KMOD_CTRL) != 0;
    if (k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) typed += '\r';
    if (k.sym == SDLK_BACKSPACE) typed += '\b';
    if (control && k.sym == SDLK_z) typed += '\x1a';
    if (control && k.sym == SDLK_c) typed += '\x03';
  }

  std::string take_typed() override {
    std::string out;
    out.swap(typed);
    return out;
  }

  void present(const Frame& frame, SyncReason reason) override {
    if (closed_) return;
    upload(frame, reason == SyncReason::before_read);
    pump();
  }

  Window::Wait wait_readable(int fd) override {
    while (true) {
      pump();
      if (closed_) return Window::Wait::closed;
      if (!typed.empty()) return Window::Wait::typed;
      pollfd ready{fd, POLLIN, 0};
      const int n = ::poll(&ready, 1, kPollMs);
      // Readable, ended or broken: the read that follows tells which.
      if (n > 0) return Window::Wait::readable;
      if (n < 0 && errno != EINTR) return Window::Wait::readable;
    }
  }

  bool closed() const override { return closed_; }

  void pump() override {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) handle(e);
    // When something changed, and now and then besides: a window system
    // may drop a picture drawn just before the window was mapped without
    // telling, and a slow refresh costs next to nothing.
    const common::u64 now = SDL_GetTicks64();
    if (!closed_ && (stale || now - last_render_ms >= kRefreshMs)) {
      render();
      stale = false;
      last_render_ms = now;
    }
  }
};

WindowBackendV2* open_window(const WindowOptions& options, std::string& error) {
  // The program's own handlers restore the terminal on SIGINT and friends;
  // SDL must not replace them with its quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no window can be opened: ") + SDL_GetError();
    return nullptr;
  }
  auto impl = std::make_unique<SdlWindow>();
  impl->shape = options.shape;

  // Start at twice the minimum where the desktop has room for it.
  const int min_h = options.shape == WindowShape::doubled ? 400 : 480;
  int width = 1280;
  int height = options.shape == WindowShape::doubled ? 800 : 1000;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && (usable.w < width || usable.h < height + 64)) {
    width = options.shape == WindowShape::doubled ? 640 : 800;
    height = options.shape == WindowShape::doubled ? 400 : 600;
  }
  impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                  SDL_WINDOWPOS_UNDEFINED, width, height, SDL_WINDOW_RESIZABLE);
  if (impl->window == nullptr) {
    error = std::string("no window can be opened: ") + SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(impl->window, kWidthPx, min_h);
  impl->renderer = SDL_CreateRenderer(impl->window, -1, 0);
  if (impl->renderer == nullptr)
    impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
  if (impl->renderer == nullptr) {
    error = std::string("the window has no renderer: ") + SDL_GetError();
    return nullptr;
  }
  impl->texture = SDL_CreateTexture(impl->renderer, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, kWidthPx, kHeightPx);
  if (impl->texture == nullptr) {
    error = std::string("the window has no texture: ") + SDL_GetError();
    return nullptr;
  }
  impl->upload(Frame{}, false);
  // Keys typed in the window are console input.
  SDL_StartTextInput();
  impl->pump();
  return impl.release();
}

}  // namespace

}  // namespace platform::present

// The two symbols the module shows (the first for programs of an older make);
// everything else stays inside it.
extern "C" WABRIN_WINDOW_EXPORT platform::present::WindowBackend* wabrin_window_open_v1(
    const platform::present::WindowOptions& options, std::string& error) {
  return platform::present::open_window(options, error);
}

extern "C" WABRIN_WINDOW_EXPORT platform::present::WindowBackendV2* wabrin_window_open_v2(
    const platform::present::WindowOptions& options, std::string& error) {
  return platform::present::open_window(options, error);
}
