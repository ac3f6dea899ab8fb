#include "platform/present/png.h"

#include <png.h>

#include <csetjmp>

namespace platform {
namespace {

constexpr std::size_t kPixels = static_cast<std::size_t>(kWidthPx) * kHeightPx;
constexpr std::size_t kRowBytes = kWidthPx / 8;

// libpng reports errors by longjmp. Only plain data lives in the frames it
// jumps across; the growing output is reached through a pointer.
struct MemoryOut {
  std::vector<u8>* bytes;
};

void write_to_memory(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<MemoryOut*>(png_get_io_ptr(png));
  out->bytes->insert(out->bytes->end(), data, data + length);
}

void no_flush(png_structp) {}

// Silences libpng's own printing to stderr; the failure still longjmps.
void quiet_warning(png_structp, png_const_charp) {}
void error_jump(png_structp png, png_const_charp) { png_longjmp(png, 1); }

bool encode_rows(png_structp png, png_infop info, const u8* packed, int repeat) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, kWidthPx, static_cast<png_uint_32>(kHeightPx * repeat), 1,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::size_t y = 0; y < static_cast<std::size_t>(kHeightPx); ++y)
    for (int k = 0; k < repeat; ++k) png_write_row(png, packed + y * kRowBytes);
  png_write_end(png, info);
  return true;
}

}  // namespace

std::vector<u8> encode_png(const Frame& frame, PngRows rows) {
  // Pack eight pixels to a byte, leftmost pixel in the high bit.
  std::vector<u8> packed(kRowBytes * kHeightPx, 0);
  for (std::size_t i = 0; i < kPixels; ++i)
    if (frame.pixels[i] != 0) packed[i / 8] = static_cast<u8>(packed[i / 8] | (0x80u >> (i % 8)));

  std::vector<u8> bytes;
  MemoryOut out{&bytes};
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, error_jump, quiet_warning);
  if (png == nullptr) return {};
  png_infop info = png_create_info_struct(png);
  bool ok = info != nullptr;
  if (ok) {
    png_set_write_fn(png, &out, write_to_memory, no_flush);
    ok = encode_rows(png, info, packed.data(), rows == PngRows::doubled ? 2 : 1);
  }
  png_destroy_write_struct(&png, &info);
  if (!ok) bytes.clear();
  return bytes;
}

}  // namespace platform
