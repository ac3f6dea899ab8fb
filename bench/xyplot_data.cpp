// Writes a pair file for the end-to-end timing of xyplot:
//   xyplot_data dense|thin N FILE [HARMONIC]
// Each value is written in the shortest form that reads back to the same
// float, the way a careful program would write its data.

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bench/curves.h"

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fputs("usage: xyplot_data dense|thin N FILE [HARMONIC]\n", stderr);
    return 2;
  }
  const std::string_view kind = argv[1];
  if (kind != "dense" && kind != "thin") {
    std::fputs("xyplot_data: the curve is dense or thin\n", stderr);
    return 2;
  }
  char* stop = nullptr;
  const unsigned long long n = std::strtoull(argv[2], &stop, 10);
  if (*stop != '\0' || n == 0 || n > 2000000000ull) {
    std::fputs("xyplot_data: N is a count from 1 to 2e9\n", stderr);
    return 2;
  }
  const int harmonic = argc == 5 ? std::atoi(argv[4]) : 1;
  const bench::Points p =
      bench::make_curve(kind == "dense" ? bench::Curve::dense : bench::Curve::thin, n, harmonic);

  std::FILE* out = std::fopen(argv[3], "wb");
  if (!out) {
    std::perror(argv[3]);
    return 2;
  }
  std::vector<char> text(1 << 20);
  std::size_t used = 0;
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    if (text.size() - used < 64) {
      std::fwrite(text.data(), 1, used, out);
      used = 0;
    }
    char* at = text.data() + used;
    char* const end = text.data() + text.size();
    at = std::to_chars(at, end, p.x[i]).ptr;
    *at++ = ' ';
    at = std::to_chars(at, end, p.y[i]).ptr;
    *at++ = '\n';
    used = static_cast<std::size_t>(at - text.data());
  }
  std::fwrite(text.data(), 1, used, out);
  if (std::fclose(out) != 0) {
    std::perror(argv[3]);
    return 2;
  }
  return 0;
}
