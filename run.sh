#!/usr/bin/env bash
# Installs what is missing, builds a Release build and starts Parlune.
#   ./run.sh                 the desktop program
#   ./run.sh extract ARGS    the batch front end, parlune-extract ARGS
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
"$ROOT/tools/ensure-packages.sh" $(grep -v '^#' "$ROOT/tools/packages.txt")
BUILD="$ROOT/build/release"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARLUNE_TESTS=OFF >/dev/null
cmake --build "$BUILD" >&2

# The build writes where it put each program (programs.txt, NAME=PATH).
program() {
  local path
  path="$(sed -n "s/^$1=//p" "$BUILD/programs.txt")"
  if [ -z "$path" ] || [ ! -x "$path" ]; then
    echo "run.sh: the build did not make $1 (${path:-not in $BUILD/programs.txt})" >&2
    exit 1
  fi
  printf '%s\n' "$path"
}

if [ "${1:-}" = "extract" ]; then
  shift
  extract="$(program parlune-extract)"
  exec "$extract" "$@"
fi
desktop="$(program parlune)"
# --version and --help need no display.
asks_information() {
  local arg
  for arg in "$@"; do
    case "$arg" in --) return 1 ;; --version | --help | -h) return 0 ;; esac
  done
  return 1
}
if ! asks_information "$@" && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display (DISPLAY is not set); the desktop program needs one." >&2
  echo "        Without one, try: xvfb-run -a ./run.sh   or   ./run.sh extract --help" >&2
  exit 1
fi
exec "$desktop" "$@"
