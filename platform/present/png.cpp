#include "platform/present/png.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>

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

bool encode_rows(png_structp png, png_infop info, const u8* packed) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, kWidthPx, kHeightPx, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::size_t y = 0; y < static_cast<std::size_t>(kHeightPx); ++y)
    png_write_row(png, packed + y * kRowBytes);
  png_write_end(png, info);
  return true;
}

struct MemoryIn {
  const u8* data;
  std::size_t size;
  std::size_t at;
};

void read_from_memory(png_structp png, png_bytep data, png_size_t length) {
  auto* in = static_cast<MemoryIn*>(png_get_io_ptr(png));
  if (in->size - in->at < length) png_error(png, "truncated");
  std::memcpy(data, in->data + in->at, length);
  in->at += length;
}

bool decode_rows(png_structp png, png_infop info, u8* pixels, u8* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  if (png_get_image_width(png, info) != kWidthPx || png_get_image_height(png, info) != kHeightPx ||
      png_get_color_type(png, info) != PNG_COLOR_TYPE_GRAY ||
      png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
    return false;
  // Unpack to one byte per sample, whatever the depth.
  if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
  if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != kWidthPx) return false;
  for (int y = 0; y < kHeightPx; ++y) {
    png_read_row(png, row, nullptr);
    for (int x = 0; x < kWidthPx; ++x)
      pixels[static_cast<std::size_t>(y) * kWidthPx + static_cast<std::size_t>(x)] =
          row[x] != 0 ? 1 : 0;
  }
  return true;
}

std::string errno_text() { return std::strerror(errno); }

}  // namespace

std::vector<u8> encode_png(const Frame& frame) {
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
    ok = encode_rows(png, info, packed.data());
  }
  png_destroy_write_struct(&png, &info);
  if (!ok) bytes.clear();
  return bytes;
}

std::optional<std::vector<u8>> decode_png(const std::vector<u8>& bytes) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return std::nullopt;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, error_jump, quiet_warning);
  if (png == nullptr) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  std::vector<u8> pixels(kPixels, 0);
  std::vector<u8> row(kWidthPx * 2, 0);
  MemoryIn in{bytes.data(), bytes.size(), 0};
  bool ok = info != nullptr;
  if (ok) {
    png_set_read_fn(png, &in, read_from_memory);
    ok = decode_rows(png, info, pixels.data(), row.data());
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return std::nullopt;
  return pixels;
}

std::string encode_pbm(const Frame& frame) {
  std::string out = "P1\n640 200\n";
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
  if (read_word() != "P1" || read_word() != "640" || read_word() != "200") return std::nullopt;
  std::vector<u8> pixels;
  pixels.reserve(kPixels);
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '0' || c == '1') {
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

std::string cell_text(const Frame& frame) {
  std::string out;
  out.reserve(static_cast<std::size_t>(kRows) * (kColumns + 1));
  for (std::size_t r = 0; r < static_cast<std::size_t>(kRows); ++r) {
    for (std::size_t c = 0; c < static_cast<std::size_t>(kColumns); ++c) {
      const u8 code = frame.cells[r * kColumns + c];
      if (code == 0) {
        out.push_back(' ');
      } else if (code < 32 || code > 126) {
        out.push_back('?');
      } else {
        out.push_back(static_cast<char>(code));
      }
    }
    out.push_back('\n');
  }
  return out;
}

bool write_file_atomically(const std::string& path, const std::string& bytes, std::string& error) {
  const std::string temporary = path + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = "cannot write '" + temporary + "': " + errno_text();
    return false;
  }
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "writing '" + temporary + "' failed: " + errno_text();
      ::close(fd);
      ::unlink(temporary.c_str());
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) {
    error = "writing '" + temporary + "' failed: " + errno_text();
    ::unlink(temporary.c_str());
    return false;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "cannot rename '" + temporary + "' to '" + path + "': " + errno_text();
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool SnapshotPresenter::prepare(const std::string& dir, std::string& error) {
  if (dir.empty()) {
    error = "WABRIN_SNAPSHOTS is empty; set it to a folder for the snapshots";
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir, ec)) {
    error = "WABRIN_SNAPSHOTS: cannot create the folder '" + dir + "'" +
            (ec ? ": " + ec.message() : std::string(": not a folder"));
    return false;
  }
  // Only a real write proves the folder can be written (permissions,
  // read-only mounts, ACLs all show up here).
  const std::string probe = dir + "/.wabrin-write-test";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "WABRIN_SNAPSHOTS: cannot write into the folder '" + dir + "': " + errno_text();
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

void SnapshotPresenter::present(const Frame& frame, SyncReason reason) {
  if (!frame.graphics()) return;
  switch (reason) {
    case SyncReason::before_read:
    case SyncReason::mode_change: snapshot(frame); break;
    case SyncReason::exit:
      if (last_serial_ != frame.serial) snapshot(frame);
      break;
    case SyncReason::mode_entered: break;
  }
}

void SnapshotPresenter::snapshot(const Frame& frame) {
  last_serial_ = frame.serial;
  // After the first failure stop trying: one clear report, not a stream of them.
  if (!error_.empty()) return;
  // Past 9999 the number simply grows a digit; names still sort by length, then value.
  char name[32];
  std::snprintf(name, sizeof name, "/screen-%04d", written_ + 1);
  const std::string base = dir_ + name;
  const std::vector<u8> png = encode_png(frame);
  if (png.empty()) {
    error_ = "WABRIN_SNAPSHOTS: the PNG encoder failed";
    return;
  }
  std::string error;
  if (!write_file_atomically(base + ".png", std::string(png.begin(), png.end()), error) ||
      !write_file_atomically(base + ".txt", cell_text(frame), error)) {
    error_ = "WABRIN_SNAPSHOTS: " + error;
    return;
  }
  ++written_;
}

}  // namespace platform
