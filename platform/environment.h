#pragma once
// The settings a program was started with, read from the environment. A
// lookup function rather than getenv itself, so tests can hand in their own.

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Environment {
 public:
  using Lookup = std::function<std::optional<std::string>(std::string_view name)>;

  explicit Environment(Lookup lookup) : lookup_(std::move(lookup)) {}

  static Environment from_process() {
    return Environment([](std::string_view name) -> std::optional<std::string> {
      const char* value = std::getenv(std::string(name).c_str());
      if (value == nullptr) return std::nullopt;
      return std::string(value);
    });
  }

  static Environment from_map(std::map<std::string, std::string, std::less<>> values) {
    return Environment(
        [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
          const auto found = values.find(name);
          if (found == values.end()) return std::nullopt;
          return found->second;
        });
  }

  // The value of `name`; unset and empty are both nullopt, so `NAME=` on a
  // command line turns a setting off.
  std::optional<std::string> get(std::string_view name) const {
    std::optional<std::string> value = lookup_(name);
    if (value && value->empty()) return std::nullopt;
    return value;
  }

 private:
  Lookup lookup_;
};

}  // namespace platform
