#pragma once
// Whole files written so that a reader never sees half of one.

#include <string>

namespace platform {

// Writes `bytes` to `path` atomically: a temporary file beside it, then a
// rename. False and a message in `error` on failure (the temporary is removed).
bool write_file_atomically(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace platform
