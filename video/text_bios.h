#pragma once
// A display that keeps only the cursor and the characters written at it, in
// order: for tools and benchmarks that want the text a routine writes and
// no picture. The line break after column 79 goes nowhere.

#include <span>
#include <string>

#include "video/bios.h"

namespace video {

class TextBios final : public Bios {
 public:
  void set_mode(u8 /*mode*/) override {}
  void write_dots(std::span<const Dot> /*dots*/) override {}
  void set_cursor(u8 row, u8 column) override { cursor_ = {row, column}; }
  Cursor read_cursor() override { return cursor_; }
  void write_char(u8 code, u8 /*attribute*/) override { text_.push_back(static_cast<char>(code)); }
  void dos_output(u8 /*code*/) override {}

  const std::string& text() const { return text_; }
  // Forgets the text but keeps its storage, so a loop of calls allocates once.
  void clear() { text_.clear(); }
  // The text written since the last take.
  std::string take() {
    std::string out;
    out.swap(text_);
    return out;
  }

 private:
  Cursor cursor_{0, 0};
  std::string text_;
};

}  // namespace video
