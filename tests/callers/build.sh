#!/bin/sh
# Builds the library's callers against an installed prefix the way their
# authors would: pkg-config for the C and Fortran programs, find_package
# for the C++ one, and the two examples of the README as printed there.
# usage: build.sh PREFIX OUT SOURCE_DIR C_COMPILER
set -eu
prefix=$1
out=$2
src=$3
cc=$4
here="$src/tests/callers"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
libdir=$(pkg-config --variable=libdir vorne)
libs="$(pkg-config --libs vorne) -Wl,-rpath,$libdir"
mkdir -p "$out/mod" "$out/readme"

gfortran -o "$out/f77_caller" "$here/f77_caller.f" $libs
gfortran -c -J "$out/mod" -o "$out/mod/vorne.o" "$(pkg-config --variable=fortran_module vorne)"
gfortran -I "$out/mod" -o "$out/f2008_caller" "$here/f2008_caller.f90" $libs
"$cc" -std=c99 -Wall -Werror $(pkg-config --cflags vorne) -o "$out/c_caller" "$here/c_caller.c" $libs

cmake -S "$here/cxx" -B "$out/cxx" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out/cxx" >/dev/null

# The README's examples: the first fortran and the first c block of its
# section on using the package, byte for byte.
extract() {
  awk -v lang="$1" '
    /^## / { inside = ($0 == "## Using the package from your own program") }
    inside && !done && $0 == "```" lang { keep = 1; next }
    keep && $0 == "```" { keep = 0; done = 1; next }
    keep { print }
  ' "$src/README.md"
}
extract fortran >"$out/readme/sine.f"
extract c >"$out/readme/sine.c"
test -s "$out/readme/sine.f" && test -s "$out/readme/sine.c"
gfortran -o "$out/readme/sine_f77" "$out/readme/sine.f" $libs
"$cc" $(pkg-config --cflags vorne) -o "$out/readme/sine_c" "$out/readme/sine.c" $libs -lm
