#pragma once
// Reads any PNG as 8-bit grey through libpng's simplified interface: how the
// view tests look at what sixel2png decoded.

#include <png.h>

#include <string>
#include <string_view>
#include <vector>

namespace view_test {

struct Gray {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;
};

// The image whose reading `image` has begun, as 8-bit grey; empty on failure.
inline Gray finish_png(png_image& image) {
  Gray out;
  image.format = PNG_FORMAT_GRAY;
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  return out;
}

inline Gray read_png(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  return finish_png(image);
}

inline Gray read_png_bytes(std::string_view bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
  return finish_png(image);
}

}  // namespace view_test
