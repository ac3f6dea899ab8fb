// The in-process caller the library's callers are held to: the same points,
// calls and own read as tests/callers/c_caller.c, made on the project's own
// machine and object graph without the library in between. Its own lines go
// through the host, so they keep their place among the package's.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "demo/package.h"
#include "platform/launch.h"

int main(int argc, char** argv) {
  const bool again = argc > 1 && std::strcmp(argv[1], "again") == 0;
  return platform::run(
      {.name = "reference_caller", .summary = "the library callers' reference"},
      [again](console::Host& host, video::Bios& bios) {
        demo::Package package(demo::kWabrin, host, bios);
        return package.guard([&] {
          constexpr int n = 64;
          std::vector<float> x(n), y(n);
          host.write(console::Stream::output, "CALLER: BEFORE THE PLOT\n");
          for (int i = 1; i <= n; ++i) {
            x[static_cast<std::size_t>(i - 1)] = static_cast<float>(i - 1) / 16.0f;
            y[static_cast<std::size_t>(i - 1)] = static_cast<float>(7 * i % 17 - 8) / 4.0f;
          }
          if (again) {
            package.plot.OVERXY(x, y, n);
            package.plot.PLOTXY(x, y, n);
            package.plot.PLTEND();
          }
          package.plot.PLOTXY(x, y, n);
          for (float& v : y) v = -v;
          package.plot.OVERXY(x, y, n);
          package.plot.PLTEND();
          host.flush();
          char line[64];
          if (std::fgets(line, sizeof line, stdin) != nullptr) {
            line[std::strcspn(line, "\n")] = '\0';
            host.write(console::Stream::output, std::string("CALLER READ: ") + line + "\n");
          } else {
            host.write(console::Stream::output, "CALLER READ NOTHING\n");
          }
          package.console.finish();
          return 0;
        });
      });
}
