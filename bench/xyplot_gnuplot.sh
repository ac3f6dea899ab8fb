#!/usr/bin/env bash
# xyplot against gnuplot on the same pair file of 10^6 lines (the dense
# curve): xyplot plots it with scripted answers, and in batch mode to a PNG
# where it has one, gnuplot with `plot 'FILE' with lines` to a 640 x 200
# PBM. Prints the median wall time of each over several runs, one after the
# other in turns so all meet the same load, and the ratios. Skipped where
# gnuplot is missing; never fails on speed.
#   xyplot_gnuplot.sh XYPLOT XYPLOT_DATA DATA_DIR [COUNT]
set -euo pipefail
xyplot=$1
generate=$2
dir=$3
count=${4:-1000000}
runs=${XYPLOT_GNUPLOT_RUNS:-5}
if ! command -v gnuplot >/dev/null 2>&1; then
  echo "xyplot_gnuplot: gnuplot is missing (apt-get install gnuplot-nox); skipped" >&2
  exit 0
fi
mkdir -p "$dir"
file="$dir/dense-$count.txt"
[ -f "$file" ] || "$generate" dense "$count" "$file"
answers="$dir/answers"
printf 'N\nX\nY\nTITLE\n\n\n' >"$answers"
script="$dir/gnuplot.gp"
printf "set terminal pbm size 640,200\nset output '%s'\nplot '%s' with lines\n" \
  "$dir/gnuplot.pbm" "$file" >"$script"

# One run of a command: its wall time in seconds.
wall() {
  local start stop
  start=$(date +%s%N)
  "$@" >/dev/null 2>"$dir/gnuplot_cmp.log" || {
    echo "xyplot_gnuplot: $1 failed:" >&2
    cat "$dir/gnuplot_cmp.log" >&2
    exit 1
  }
  stop=$(date +%s%N)
  echo "$(((stop - start) / 1000))"
}
run_xyplot() {
  (
    unset WABRIN_SNAPSHOTS WABRIN_TRACE WABRIN_DISPLAY
    exec "$xyplot" "$file" <"$answers"
  )
}
run_batch() {
  (
    unset WABRIN_SNAPSHOTS WABRIN_TRACE WABRIN_DISPLAY
    exec "$xyplot" -o "$dir/xyplot_batch.png" "$file" </dev/null
  )
}
batch=0
help=$("$xyplot" --help 2>/dev/null || true)
[[ $help == *--output* ]] && batch=1
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$dir/xyplot.us"
: >"$dir/batch.us"
: >"$dir/gnuplot.us"
for _ in $(seq "$runs"); do
  wall run_xyplot >>"$dir/xyplot.us"
  ((batch)) && wall run_batch >>"$dir/batch.us"
  wall gnuplot "$script" >>"$dir/gnuplot.us"
done
xy=$(median <"$dir/xyplot.us")
gp=$(median <"$dir/gnuplot.us")
printf '%-36s %10s %12s\n' "xyplot against gnuplot" "points" "median ms"
printf '%-36s %10d %12.1f\n' "xyplot (scripted answers)" "$count" "$(echo "$xy / 1000" | bc -l)"
if ((batch)); then
  bt=$(median <"$dir/batch.us")
  printf '%-36s %10d %12.1f\n' "xyplot -o OUT.png (batch mode)" "$count" "$(echo "$bt / 1000" | bc -l)"
fi
printf '%-36s %10d %12.1f\n' "gnuplot (with lines, 640x200 PBM)" "$count" "$(echo "$gp / 1000" | bc -l)"
printf '%-36s %10s %12.1f\n' "ratio gnuplot / xyplot (answers)" "" "$(echo "$gp / $xy" | bc -l)"
if ((batch)); then
  printf '%-36s %10s %12.1f\n' "ratio gnuplot / xyplot (batch)" "" "$(echo "$gp / $bt" | bc -l)"
fi
