#!/usr/bin/env bash
# Start-up: wabrin from exec to its first prompt, against an empty C program
# built here. wabrin gets no input, so after the prompt it finds the end of
# input and ends with its fatal report: the run is the start-up, the prompt
# and a short ending. Prints the medians of 31 runs and their ratio.
#   startup.sh WABRIN DIR
set -euo pipefail
wabrin=$1
dir=$2
mkdir -p "$dir"
printf 'int main(void) { return 0; }\n' >"$dir/empty.c"
cc -O2 -o "$dir/empty" "$dir/empty.c"

# Median wall time of 31 runs, in microseconds; bash's clock needs no fork.
median_us() {
  local i start stop
  for i in $(seq 31); do
    start=$EPOCHREALTIME
    "$@" </dev/null >/dev/null 2>&1 || true
    stop=$EPOCHREALTIME
    echo "($stop - $start) * 1000000" | bc -l
  done | sort -n | awk '{ v[NR] = $1 } END { printf "%.0f\n", v[16] }'
}

# The settings stay off: this is the program's own start-up.
unset WABRIN_SNAPSHOTS WABRIN_TRACE WABRIN_DISPLAY
empty=$(median_us "$dir/empty")
program=$(median_us "$wabrin")
printf '%-34s %8s\n' "start-up, median of 31" "us"
printf '%-34s %8d\n' "empty C program" "$empty"
printf '%-34s %8d   (%.1f x the empty program)\n' "wabrin to its first prompt" "$program" \
  "$(echo "$program / $empty" | bc -l)"
