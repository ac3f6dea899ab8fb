#include "tools/xyplot/fields.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "console/number.h"

namespace xyplot {
namespace {

constexpr common::i32 kImpliedDecimals = 6;

bool reads_back(std::string_view text, f32 value) {
  const console::NumberResult r = console::parse_number(text, kImpliedDecimals);
  if (r.error != 0) return false;
  const f32 read = console::store_number(r.value);
  return read == value;  // zeros of both signs compare equal
}

// "+E" or "-E": the bare-sign exponent the number rules take.
std::string exponent(int e) { return (e < 0 ? "-" : "+") + std::to_string(std::abs(e)); }

// The forms of `digits` × 10^q (digits without leading or trailing zeros
// beyond what `digits` holds), shortest first among those that read back.
std::string shortest_form(const std::string& sign, const std::string& digits, int q, f32 value) {
  const int p = static_cast<int>(digits.size());
  std::string best;
  const auto consider = [&](std::string text) {
    text = sign + text;
    if (text.size() > kFieldWidth) return;
    if (!best.empty() && text.size() >= best.size()) return;
    if (reads_back(text, value)) best = std::move(text);
  };
  // A point and no exponent: 1500., 1.5, .0015
  if (q >= 0) {
    if (q <= static_cast<int>(kFieldWidth))
      consider(digits + std::string(static_cast<std::size_t>(q), '0') + ".");
  } else if (-q < p) {
    consider(digits.substr(0, static_cast<std::size_t>(p + q)) + "." +
             digits.substr(static_cast<std::size_t>(p + q)));
  } else if (-q - p <= static_cast<int>(kFieldWidth)) {
    consider("." + std::string(static_cast<std::size_t>(-q - p), '0') + digits);
  }
  // A point after the digits and an exponent: 15.+2, 15.-4
  consider(digits + "." + exponent(q));
  // No point: the digits carry six implied decimals, so the exponent is
  // six more than the power of ten meant: 15+8 is 15 × 10^2.
  const int implied = q + kImpliedDecimals;
  consider(implied == 0 ? digits : digits + exponent(implied));
  return best;
}

}  // namespace

namespace {

std::string text_of(f32 value) {
  if (!std::isfinite(value)) return "";
  if (value == 0) return "0.";
  const std::string sign = value < 0 ? "-" : "";
  const f32 magnitude = std::fabs(value);
  // Nine significant digits always name a float uniquely; fewer often do.
  for (int precision = 1; precision <= 9; ++precision) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                         std::chars_format::scientific, precision - 1);
    if (ec != std::errc{}) continue;
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e_at = text.find('e');
    std::string digits;
    for (const char c : text.substr(0, e_at))
      if (c != '.') digits += c;
    int q = std::atoi(std::string(text.substr(e_at + 1)).c_str()) - (precision - 1);
    while (digits.size() > 1 && digits.back() == '0') {
      digits.pop_back();
      ++q;
    }
    // The nearest digits can round past the largest float; their
    // neighbours may read back where they do not.
    std::string best;
    const unsigned long long d = std::stoull(digits);
    for (const unsigned long long near : {d, d - 1, d + 1}) {
      if (near == 0 || std::to_string(near).size() != digits.size()) continue;
      const std::string form = shortest_form(sign, std::to_string(near), q, value);
      if (!form.empty() && (best.empty() || form.size() < best.size())) best = form;
    }
    if (!best.empty()) return best;
  }
  return "";  // not reached: nine digits always fit and read back
}

}  // namespace

std::string real_text(f32 value) {
  // The trial layouts of one graph write the same few values again and
  // again, and each text is found by reading candidates back: the texts
  // found are kept, a bounded number of them.
  constexpr std::size_t kKept = 4096;
  thread_local std::unordered_map<common::u32, std::string> known;
  const common::u32 key = common::bits(value);
  if (const auto it = known.find(key); it != known.end()) return it->second;
  std::string text = text_of(value);
  if (known.size() >= kKept) known.clear();
  known.emplace(key, text);
  return text;
}

std::string real_fields(std::span<const f32> values) {
  std::string line;
  for (const f32 v : values) {
    const std::string text = real_text(v);
    line += std::string(kFieldWidth - text.size(), ' ') + text;
  }
  return line;
}

}  // namespace xyplot
