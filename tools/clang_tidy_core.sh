#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over the core's sources and
# headers, with the compile commands of a configured build, and fails on any
# finding. Two files at a time (TIDY_JOBS changes it).
#   tools/clang_tidy_core.sh [BUILD_DIR]      (default build/debug)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build/debug}" && pwd)"
TIDY="$(command -v clang-tidy-14 || command -v clang-tidy)"
[ -f "$BUILD/compile_commands.json" ] || { echo "no compile_commands.json in $BUILD" >&2; exit 2; }
cd "$ROOT"
find core -name '*.cpp' | LC_ALL=C sort |
  xargs -P"${TIDY_JOBS:-2}" -n1 "$TIDY" -p "$BUILD" --quiet --warnings-as-errors='*' \
    --header-filter="^$ROOT/core/" 2> >(grep -v ' warnings\? generated\.$' >&2) ||
  { echo "clang-tidy: findings in the core (above)" >&2; exit 1; }
echo "clang-tidy: the core is clean"
