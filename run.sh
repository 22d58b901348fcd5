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
if [ "${1:-}" = "extract" ]; then
  shift
  exec "$BUILD/parlune-extract" "$@"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display (DISPLAY is not set); the desktop program needs one." >&2
  echo "        Without one, try: xvfb-run -a ./run.sh   or   ./run.sh extract --help" >&2
  exit 1
fi
exec "$BUILD/parlune" "$@"
