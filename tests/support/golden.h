#pragma once
// Golden files: what a test produced, compared byte for byte with a file
// kept in the source tree. A mismatch leaves NAME.actual and NAME.diff under
// build/golden/ and fails the test; with UPDATE_GOLDEN=1 in the environment
// the golden file is written instead (scripts/update_golden.sh does that for
// every golden file at once). A test never updates a golden file on its own.

#include <filesystem>
#include <string_view>

#include "tests/support/files.h"

namespace test_support {

// Whether this run accepts new golden files (UPDATE_GOLDEN=1).
bool updating_goldens();

// Compares `actual` with the golden file at `relative`, a path under the
// source root ("tests/golden/...", "docs/...").
void expect_golden(const std::filesystem::path& relative, std::string_view actual);

// The same for a file compared by what it shows rather than byte for byte
// (a picture another tool encoded): `same` is the caller's verdict on
// `made`, which becomes the .actual file or, updating, the golden file.
void expect_golden_file(const std::filesystem::path& relative, const std::filesystem::path& made,
                        bool same);

}  // namespace test_support
