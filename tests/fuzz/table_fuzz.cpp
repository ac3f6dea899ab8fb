// The table reader of xyplot on hostile files. The first byte of a fuzz
// input picks how the file arrives (the size of each read), the chunk size,
// the number of threads, the column choice and the relative mode; the rest
// is the file. Checked: the chunked, threaded reading gives exactly what one
// thread reading every line the careful way gives — the same header, the
// same values bit for bit (any NaN for any NaN), the same extremes and
// bases, or the same message naming the same first fault — and every row
// has a value in every column.
//
// Without libFuzzer the same entry replays files: every byte of 0..63 as
// the first byte, each file's contents as the input.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tools/xyplot/table.h"

namespace {

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "table_fuzz: %s\n", what);
    __builtin_trap();
  }
}

bool same_bits(const xyplot::Values& a, const xyplot::Values& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::isnan(a[i]) && std::isnan(b[i])) continue;
    if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i])) return false;
  }
  return true;
}

bool same_double(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

xyplot::Table read(std::string_view input, const xyplot::ReadOptions& options, std::size_t step,
                   std::size_t expected) {
  std::size_t at = 0;
  const xyplot::ReadChunk chunk = [&](std::span<char> buffer, std::string&) -> std::ptrdiff_t {
    const std::size_t n = std::min({step, buffer.size(), input.size() - at});
    input.copy(buffer.data(), n, at);
    at += n;
    return static_cast<std::ptrdiff_t>(n);
  };
  return xyplot::read_table("f", chunk, options, expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned selector = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  static constexpr std::size_t kSteps[] = {1, 3, 64, 1 << 20};
  static constexpr std::size_t kChunks[] = {1, 5, 40, 1 << 16};
  static constexpr std::size_t kThreads[] = {2, 3, 8};
  const std::vector<std::vector<std::string>> choices = {{}, {"2"}, {"1", "3", "2"}, {"x", "y"}};
  xyplot::ReadOptions options;
  options.columns = choices[(selector >> 4) & 3u];
  options.relative = (selector & 64u) != 0;
  options.limits.max_line_bytes = (selector & 128u) != 0 ? 24 : 4096;
  options.limits.max_points = (selector & 128u) != 0 ? 5 : options.limits.max_points;
  xyplot::ReadOptions careful = options;
  careful.limits.threads = 1;
  options.limits.chunk_bytes = kChunks[(selector >> 2) & 3u];
  options.limits.threads = kThreads[selector % 3u];
  options.limits.min_part_bytes = 4;
  const std::size_t step = kSteps[selector & 3u];
  // Told the true size, or a wrong one: both must read the same.
  const std::size_t expected = (selector & 1u) != 0 ? input.size() : 7;

  const xyplot::Table got = read(input, options, step, expected);
  const xyplot::Table want = read(input, careful, 1 << 20, 0);
  if (got.error != want.error) {
    std::fprintf(stderr, "threaded: '%s'\ncareful: '%s'\n", got.error.c_str(), want.error.c_str());
    require(false, "the threaded and the careful reading disagree on the fault");
  }
  require(got.header == want.header, "the header differs");
  require(got.columns.size() == want.columns.size(), "the number of columns differs");
  require(got.x_is_point_number == want.x_is_point_number, "the X column differs");
  for (std::size_t c = 0; c < got.columns.size(); ++c) {
    const xyplot::Column& g = got.columns[c];
    const xyplot::Column& w = want.columns[c];
    require(g.values.size() == got.columns[0].values.size(), "a column of another length");
    require(same_bits(g.values, w.values), "the values differ");
    require(same_double(g.min, w.min) && same_double(g.max, w.max), "the extremes differ");
    require(same_double(g.base, w.base), "the bases differ");
    require(g.name == w.name && g.number == w.number, "the column is named differently");
  }
  return 0;
}
