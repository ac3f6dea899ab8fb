#!/usr/bin/env bash
# End-to-end timing of xyplot: pair files of 10^6 and 10^7 points (dense and
# thin curves) are written into the build tree once, then xyplot plots each
# with scripted answers under /usr/bin/time -v. Prints the median of three
# runs: wall time, nanoseconds per point, peak memory and peak memory over
# the two arrays (8 bytes a point). Never fails on speed.
#   xyplot_e2e.sh XYPLOT XYPLOT_DATA DATA_DIR [COUNTS...]
set -euo pipefail
xyplot=$1
generate=$2
dir=$3
shift 3
counts=("$@")
((${#counts[@]})) || counts=(1000000 10000000)
runs=${XYPLOT_E2E_RUNS:-3}
mkdir -p "$dir"
if [ ! -x /usr/bin/time ]; then
  echo "xyplot_e2e: /usr/bin/time is missing (apt-get install time); skipped" >&2
  exit 0
fi

answers="$dir/answers"
printf 'N\nX\nY\nTITLE\n\n\n' >"$answers"

# One run: "wall_seconds max_rss_kib".
measure() {
  local log="$dir/time.log" start stop
  start=$(date +%s%N)
  # The snapshots, views and trace stay off: this times the program itself.
  (
    unset WABRIN_SNAPSHOTS WABRIN_TRACE WABRIN_DISPLAY
    exec /usr/bin/time -v "$xyplot" "$@" <"$answers" >/dev/null 2>"$log"
  ) || {
    echo "xyplot_e2e: xyplot failed:" >&2
    cat "$log" >&2
    exit 1
  }
  stop=$(date +%s%N)
  # time's own wall clock has centiseconds only; the nanosecond clock
  # around it is finer and costs one fork more.
  awk -F': ' -v ns=$((stop - start)) '
    /Maximum resident set size/ { rss = $2 }
    END { printf "%.6f %d\n", ns / 1e9, rss }' "$log"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-22s %10s %10s %12s %10s %8s\n' "xyplot end to end" "points" "wall ms" "ns/point" "peak MiB" "/arrays"
tiny="$dir/one_point.txt"
[ -f "$tiny" ] || printf '0 0\n' >"$tiny"
for run in $(seq "$runs"); do measure "$tiny"; done >"$dir/results"
wall=$(cut -d' ' -f1 "$dir/results" | median)
rss=$(cut -d' ' -f2 "$dir/results" | median)
printf '%-22s %10d %10.1f %12s %10.1f %8s\n' "one point (start-up)" 1 "$(echo "$wall * 1000" | bc -l)" "-" \
  "$(echo "$rss / 1024" | bc -l)" "-"
for count in "${counts[@]}"; do
  for curve in dense thin; do
    file="$dir/$curve-$count.txt"
    [ -f "$file" ] || "$generate" "$curve" "$count" "$file"
    for run in $(seq "$runs"); do measure "$file"; done >"$dir/results"
    wall=$(cut -d' ' -f1 "$dir/results" | median)
    rss=$(cut -d' ' -f2 "$dir/results" | median)
    printf '%-22s %10d %10.1f %12.1f %10.1f %8.2f\n' "$curve" "$count" \
      "$(echo "$wall * 1000" | bc -l)" "$(echo "$wall * 1000000000 / $count" | bc -l)" \
      "$(echo "$rss / 1024" | bc -l)" "$(echo "$rss * 1024 / (8 * $count)" | bc -l)"
  done
done
