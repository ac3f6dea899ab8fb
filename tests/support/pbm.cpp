/*
 * Turns a frame into plain PBM text and such text back into one byte per pixel. The decoder
 * accepts more layouts than the encoder writes: white space and comments may stand anywhere
 * between digits, but the size must be 640 x 200.
 */
#include "tests/support/pbm.h"

namespace test_support {
namespace {

using common::u8;
using platform::kHeightPx;
using platform::kWidthPx;

constexpr std::size_t kPixels = static_cast<std::size_t>(kWidthPx) * kHeightPx;

}  // namespace

std::string encode_pbm(const platform::Frame& frame) {
  std::string out = "P1\n640 200\n";
  // 640 x 200 digits plus 200 line ends make 128200 bytes after the header.
  out.reserve(out.size() + kPixels + kHeightPx);
  for (std::size_t y = 0; y < static_cast<std::size_t>(kHeightPx); ++y) {
    for (std::size_t x = 0; x < static_cast<std::size_t>(kWidthPx); ++x)
      out.push_back(frame.pixels[y * kWidthPx + x] != 0 ? '1' : '0');
    out.push_back('\n');
  }
  return out;
}

std::optional<std::vector<u8>> decode_pbm(const std::string& text) {
  // Header: magic, width, height, separated by white space; '#' comments.
  std::size_t at = 0;
  auto skip_space = [&] {
    while (at < text.size()) {
      if (text[at] == '#') {
        while (at < text.size() && text[at] != '\n') ++at;
      } else if (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t') {
        ++at;
      } else {
        break;
      }
    }
  };
  auto read_word = [&] {
    skip_space();
    const std::size_t start = at;
    while (at < text.size() && text[at] > ' ' && text[at] != '#') ++at;
    return text.substr(start, at - start);
  };
  // The words are read from left to right, each call moving the shared position on, so this order
  // is the order of the header.
  if (read_word() != "P1" || read_word() != "640" || read_word() != "200") return std::nullopt;
  std::vector<u8> pixels;
  pixels.reserve(kPixels);
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '0' || c == '1') {
      // One digit too many is refused before it is stored; too few are caught after the loop.
      if (pixels.size() == kPixels) return std::nullopt;
      pixels.push_back(c == '1' ? 1 : 0);
    } else if (c == '#') {
      while (at < text.size() && text[at] != '\n') ++at;
    } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
      return std::nullopt;
    }
  }
  if (pixels.size() != kPixels) return std::nullopt;
  return pixels;
}

}  // namespace test_support
