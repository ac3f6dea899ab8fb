/*
 * Turns a frame into one string of terminal escapes: the delete command, then the PNG as base64,
 * cut into chunks that each carry a flag for whether more follow.
 */
#include "platform/present/kitty.h"

#include <vector>

#include "platform/present/png.h"

namespace platform::present {

std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Through unsigned char, so bytes from 0x80 up don't sign-extend into the neighbouring bits.
  const auto at = [&bytes](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = (unsigned{at(i)} << 16) | (unsigned{at(i + 1)} << 8) | at(i + 2);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (i < bytes.size()) {
    // One or two bytes remain: "M" becomes "TQ==", "Ma" becomes "TWE=".
    const bool two = i + 1 < bytes.size();
    const unsigned v = (unsigned{at(i)} << 16) | (two ? unsigned{at(i + 1)} << 8 : 0u);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += two ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string encode_kitty(const Frame& frame) {
  const std::vector<u8> png = encode_png(frame, 1, 2);
  const std::string payload =
      base64(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  std::string out(kKittyDelete);
  // 4096 is a multiple of 4, so every chunk but the last is whole base64.
  for (std::size_t at = 0; at < payload.size() || at == 0; at += kKittyChunkBytes) {
    // A payload of 5000 characters goes as 4096 with m=1, then 904 with m=0. An empty one still
    // sends a single closing chunk.
    const bool last = at + kKittyChunkBytes >= payload.size();
    out += "\x1b_G";
    // The first chunk says what the image is; older terminals want the
    // quiet flag in every chunk.
    if (at == 0) out += "a=T,f=100,t=d,i=" + std::to_string(kKittyImageId) + ",C=1,";
    out += "q=2,m=";
    out += last ? '0' : '1';
    out += ';';
    out.append(payload, at, kKittyChunkBytes);
    out += "\x1b\\";
    if (last) break;
  }
  return out;
}

}  // namespace platform::present
