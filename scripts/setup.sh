#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building, testing and
# viewing. Quiet and quick when everything is there already.
set -euo pipefail
need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
for pkg in cmake ninja-build g++ clang libgtest-dev libgmock-dev googletest libbenchmark-dev \
           libpng-dev libsdl2-dev libsixel-bin tmux xvfb x11-apps clang-format \
           libfast-float-dev gfortran pkg-config xdotool imagemagick kitty gnuplot-nox; do
  have "$pkg" || need+=("$pkg")
done
if ((${#need[@]})); then
  echo "setup: installing ${need[*]}" >&2
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${need[@]}" >/dev/null
fi
