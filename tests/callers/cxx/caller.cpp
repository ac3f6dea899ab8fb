// A C++ caller through the std::span face: the same points, overlay and
// own read as the other callers.
#include <iostream>
#include <string>
#include <vector>

#include <vorne/plot.hpp>

int main() {
  constexpr int n = 64;
  std::vector<float> x(n), y(n);
  std::cout << "CALLER: BEFORE THE PLOT\n";
  for (int i = 1; i <= n; ++i) {
    x[static_cast<std::size_t>(i - 1)] = static_cast<float>(i - 1) / 16.0f;
    y[static_cast<std::size_t>(i - 1)] = static_cast<float>(7 * i % 17 - 8) / 4.0f;
  }
  vorne::plotxy(x, y);
  for (float& v : y) v = -v;
  vorne::overxy(x, y);
  vorne::pltend();
  std::string line;
  if (std::getline(std::cin, line)) {
    std::cout << "CALLER READ: " << line << '\n';
  } else {
    std::cout << "CALLER READ NOTHING\n";
  }
}
