/*
 * Compares test output with golden files in the source tree and keeps a mirror of that tree in the
 * build folder for mismatches. Both checks follow one path: a match clears old leftovers, an
 * update run overwrites the golden file, and otherwise the actual output is saved before the test
 * fails. The failure does not throw, so the test goes on.
 */
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/process.h"

namespace test_support {

namespace fs = std::filesystem;

bool updating_goldens() {
  const char* value = std::getenv("UPDATE_GOLDEN");
  return value != nullptr && std::string_view(value) == "1";
}

void expect_golden(const fs::path& relative, std::string_view actual) {
  const fs::path golden = fs::path(WABRIN_SOURCE_DIR) / relative;
  const fs::path mirror = fs::path(WABRIN_BINARY_DIR) / "golden" / relative;
  const fs::path actual_path = mirror.string() + ".actual";
  const fs::path diff_path = mirror.string() + ".diff";
  const bool exists = fs::exists(golden);
  // read_file gives "" for a missing file too, so without the exists test empty output would match
  // an absent golden file.
  if (exists && read_file(golden) == actual) {
    fs::remove(actual_path);
    fs::remove(diff_path);
    return;
  }
  if (updating_goldens()) {
    write_file(golden, actual);
    fs::remove(actual_path);
    fs::remove(diff_path);
    return;
  }
  write_file(actual_path, actual);
  if (exists) {
    const Result diff =
        run("diff", {}, Options{.args = {"-u", golden.string(), actual_path.string()}});
    // Messages from diff itself are kept too, so the file says why when no comparison was made.
    write_file(diff_path, diff.out + diff.err);
  }
  ADD_FAILURE() << (exists ? "differs from " : "missing golden file ") << golden.string()
                << "\n  actual: " << actual_path.string()
                << (exists ? "\n  diff:   " + diff_path.string() : std::string())
                << "\n  (scripts/update_golden.sh, or UPDATE_GOLDEN=1, accepts the actual output)";
}

void expect_golden_file(const fs::path& relative, const fs::path& made, bool same) {
  const fs::path golden = fs::path(WABRIN_SOURCE_DIR) / relative;
  const fs::path actual_path =
      (fs::path(WABRIN_BINARY_DIR) / "golden" / relative).string() + ".actual";
  if (same) {
    fs::remove(actual_path);
    return;
  }
  if (updating_goldens()) {
    // The bytes come from the made file, so the golden file keeps that tool's encoding.
    write_file(golden, read_file(made));
    fs::remove(actual_path);
    return;
  }
  write_file(actual_path, read_file(made));
  ADD_FAILURE() << golden.string() << " does not show what the program gives now"
                << "\n  actual: " << actual_path.string()
                << "\n  (scripts/update_golden.sh, or UPDATE_GOLDEN=1, accepts it)";
}

}  // namespace test_support
