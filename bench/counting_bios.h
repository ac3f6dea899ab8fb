#pragma once
// A display that takes every request and keeps nothing but the number of
// dots: what is left of drawing when the picture costs nothing.

#include <cstdint>
#include <span>

#include "video/bios.h"

namespace bench {

class CountingBios final : public video::Bios {
 public:
  void set_mode(video::u8) override {}
  void write_dots(std::span<const video::Dot> batch) override {
    dots += static_cast<std::int64_t>(batch.size());
  }
  void set_cursor(video::u8, video::u8) override {}
  video::Cursor read_cursor() override { return {0, 0}; }
  void write_char(video::u8, video::u8) override {}
  void dos_output(video::u8) override {}
  std::int64_t dots = 0;
};

}  // namespace bench
