/*
 * Decodes a greyscale PNG held in memory into one byte per pixel, 0 or 1. decode_png checks the
 * signature, owns the buffers and the libpng structures, and frees them on success and failure
 * alike. decode_rows does the calls that may fail, and an error in libpng jumps back to its setjmp
 * and comes out as false.
 */
#include "tests/support/png_decode.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "platform/screen/screen.h"

namespace test_support {
namespace {

using common::u8;
using platform::kHeightPx;
using platform::kWidthPx;

// libpng reports errors by longjmp; only plain data lives across the jump.
void quiet_warning(png_structp, png_const_charp) {}
// libpng requires that an error handler does not return; the 1 is what setjmp then gives.
void error_jump(png_structp png, png_const_charp) { png_longjmp(png, 1); }

struct MemoryIn {
  const u8* data;
  std::size_t size;
  std::size_t at;
};

void read_from_memory(png_structp png, png_bytep data, png_size_t length) {
  auto* in = static_cast<MemoryIn*>(png_get_io_ptr(png));
  // `at` never passes `size`, so the subtraction cannot wrap around; comparing at + length instead
  // could overflow.
  if (in->size - in->at < length) png_error(png, "truncated");
  std::memcpy(data, in->data + in->at, length);
  in->at += length;
}

bool decode_rows(png_structp png, png_infop info, u8* pixels, u8* row, int width, int height) {
  // The vectors belong to the caller, so a jump back to here skips no destructor.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  if (png_get_image_width(png, info) != static_cast<png_uint_32>(width) ||
      png_get_image_height(png, info) != static_cast<png_uint_32>(height) ||
      png_get_color_type(png, info) != PNG_COLOR_TYPE_GRAY ||
      png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
    return false;
  // Unpack to one byte per sample, whatever the depth.
  if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
  if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
  png_read_update_info(png, info);
  // Checked after the update, when the row size is that of the converted samples: 640 bytes for
  // 640 pixels.
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width)) return false;
  for (int y = 0; y < height; ++y) {
    png_read_row(png, row, nullptr);
    for (int x = 0; x < width; ++x)
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
             static_cast<std::size_t>(x)] = row[x] != 0 ? 1 : 0;
  }
  return true;
}

}  // namespace

std::optional<std::vector<u8>> decode_png(const std::vector<u8>& bytes) {
  return decode_png(bytes, kWidthPx, kHeightPx);
}

std::optional<std::vector<u8>> decode_png(const std::vector<u8>& bytes, int width, int height) {
  // The length is tested first because png_sig_cmp reads 8 bytes.
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return std::nullopt;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, error_jump, quiet_warning);
  if (png == nullptr) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  std::vector<u8> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  std::vector<u8> row(static_cast<std::size_t>(width) * 2, 0);
  MemoryIn in{bytes.data(), bytes.size(), 0};
  bool ok = info != nullptr;
  if (ok) {
    png_set_read_fn(png, &in, read_from_memory);
    ok = decode_rows(png, info, pixels.data(), row.data(), width, height);
  }
  // Also runs when info is null, since png exists by then and must be freed.
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return std::nullopt;
  return pixels;
}

}  // namespace test_support
