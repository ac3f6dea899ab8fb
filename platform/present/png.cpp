#include "platform/present/png.h"

#include <png.h>

#include <csetjmp>

namespace platform {
namespace {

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

bool encode_rows(png_structp png, png_infop info, const u8* packed, std::size_t row_bytes,
                 int width, int down) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width),
               static_cast<png_uint_32>(kHeightPx * down), 1, PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::size_t y = 0; y < static_cast<std::size_t>(kHeightPx); ++y)
    for (int again = 0; again < down; ++again) png_write_row(png, packed + y * row_bytes);
  png_write_end(png, info);
  return true;
}

}  // namespace

std::vector<u8> encode_png(const Frame& frame) { return encode_png(frame, 1, 1); }

std::vector<u8> encode_png(const Frame& frame, int across, int down) {
  constexpr int kMostRepeats = 16;
  if (across < 1 || down < 1 || across > kMostRepeats || down > kMostRepeats) return {};
  const int width = kWidthPx * across;
  const std::size_t row_bytes = static_cast<std::size_t>(width) / 8;
  // Pack eight pixels to a byte, leftmost pixel in the high bit: each byte
  // takes its eight output pixels from the source pixel each one widens.
  std::vector<u8> packed(row_bytes * kHeightPx, 0);
  const auto across_n = static_cast<std::size_t>(across);
  for (std::size_t y = 0; y < static_cast<std::size_t>(kHeightPx); ++y) {
    const u8* source = frame.pixels.data() + y * kWidthPx;
    u8* row = packed.data() + y * row_bytes;
    std::size_t from = 0;    // the source pixel of output pixel x
    std::size_t repeat = 0;  // output pixels already taken from it
    for (std::size_t b = 0; b < row_bytes; ++b) {
      unsigned byte = 0;
      for (unsigned bit = 0; bit < 8; ++bit) {
        byte = (byte << 1) | static_cast<unsigned>(source[from] != 0);
        if (++repeat == across_n) {
          repeat = 0;
          ++from;
        }
      }
      row[b] = static_cast<u8>(byte);
    }
  }

  std::vector<u8> bytes;
  MemoryOut out{&bytes};
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, error_jump, quiet_warning);
  if (png == nullptr) return {};
  png_infop info = png_create_info_struct(png);
  bool ok = info != nullptr;
  if (ok) {
    png_set_write_fn(png, &out, write_to_memory, no_flush);
    ok = encode_rows(png, info, packed.data(), row_bytes, width, down);
  }
  png_destroy_write_struct(&png, &info);
  if (!ok) bytes.clear();
  return bytes;
}

}  // namespace platform
