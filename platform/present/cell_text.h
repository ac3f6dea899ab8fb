#pragma once
// The cell log of the screen as text: what a snapshot's .txt file holds.

#include <string>

#include "platform/screen/screen.h"

namespace platform {

// 25 lines of 80 characters, each ending in LF: the cell log, a blank where
// nothing was written and '?' for a code outside 32-126.
std::string cell_text(const Frame& frame);

}  // namespace platform
