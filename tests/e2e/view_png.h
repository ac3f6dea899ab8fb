#pragma once
// Reads any PNG as 8-bit grey through libpng's simplified interface: how the
// view tests look at what sixel2png decoded.

#include <png.h>

#include <string>
#include <vector>

namespace view_test {

struct Gray {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;
};

inline Gray read_png(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Gray out;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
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

}  // namespace view_test
