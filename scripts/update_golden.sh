#!/usr/bin/env bash
# Regenerates every golden file on purpose (the transcripts and screens
# under tests/golden/, and the examples in docs/ that are the programs'
# output): builds the tree, runs the whole suite with UPDATE_GOLDEN=1 so
# each golden comparison writes what the code now produces, runs it again
# without to prove the files match, and shows what changed. Read the diff
# before committing it; the tests themselves never update a golden file.
#
#   scripts/update_golden.sh [BUILD_DIR]     (default: build)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
jobs="${JOBS:-4}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" -j "$jobs"
# The hostile-environment reruns compare the same files; one writer is enough.
UPDATE_GOLDEN=1 ctest --test-dir "$build" -j "$jobs" -LE 'long|hostile' --output-on-failure
ctest --test-dir "$build" -j "$jobs" -LE long --output-on-failure
git -C "$root" status --short -- tests/golden docs
