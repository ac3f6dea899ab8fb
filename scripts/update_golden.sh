#!/usr/bin/env bash
# Regenerates the golden files of the demonstration programs, and the
# examples in docs/ that are their output, on purpose:
# builds the programs and their end-to-end tests, runs the tests with
# UPDATE_GOLDEN=1 so they write what the programs now produce, and shows
# what changed. Read the diff before committing it; the tests themselves
# never update a golden file.
#
#   scripts/update_golden.sh [BUILD_DIR]     (default: build)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
tests=(demo_programs_test demo_pty_test demo_run_test docs_examples_test xyplot_test)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" --target wabrin wabrin1 "${tests[@]}"
for t in "${tests[@]}"; do
  UPDATE_GOLDEN=1 "$build/tests/e2e/$t" --gtest_brief=1
done
# A second run without the switch proves the files now match.
for t in "${tests[@]}"; do
  "$build/tests/e2e/$t" --gtest_brief=1
done
git -C "$root" status --short -- tests/golden docs
