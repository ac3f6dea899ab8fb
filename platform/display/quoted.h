#pragma once
// A setting's value as a message may show it: printable ASCII as itself,
// every other byte as \xHH, so a hostile value cannot drive the terminal.

#include <string>

namespace platform::display_detail {

std::string quoted(const std::string& value);

}  // namespace platform::display_detail
