#!/usr/bin/env bash
# 10,000 messages that all get the same file name, before and after: the
# time, the status lines (counted as they stream past, not stored) and the
# file names, which must be the same for both binaries.
#
#   bench/same_name.sh [BEFORE_BINARY [AFTER_BINARY]]
# BEFORE defaults to /work/ref-build/parlune-extract, AFTER to the Release
# build in build/release (built here when missing).
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BEFORE="${1:-/work/ref-build/parlune-extract}"
AFTER="${2:-$ROOT/build/release/cli/parlune-extract}"
TOOLS="$ROOT/build/release/bench-tools"
DATA="$ROOT/bench/data"

if [ ! -x "$AFTER" ]; then
  cmake -S "$ROOT" -B "$ROOT/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARLUNE_TESTS=OFF >/dev/null
  cmake --build "$ROOT/build/release" --target parlune-extract >/dev/null
fi
cmake -S "$ROOT/bench" -B "$TOOLS" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$TOOLS" --target generate_mailbox >/dev/null
mkdir -p "$DATA"
MAILBOX="$DATA/same-name-10k.mbx"
[ -f "$MAILBOX" ] || "$TOOLS/generate_mailbox" --same-name 10000 --seed 3 "$MAILBOX"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for side in before after; do
  binary="$BEFORE"
  [ "$side" = after ] && binary="$AFTER"
  mkdir "$work/$side"
  /usr/bin/time -f '%e s elapsed, %M KB peak RSS' -o "$work/$side.time" \
    "$binary" -d "$work/$side" -y --no-progress "$MAILBOX" 2>/dev/null |
    tee >(grep -c 'already exists' >"$work/$side.exists") | wc -l -c >"$work/$side.count"
  (cd "$work/$side" && ls -1 | LC_ALL=C sort) >"$work/$side.names"
  echo "$side: $(cat "$work/$side.time"); status log $(awk '{print $1 " lines, " $2 " bytes"}' "$work/$side.count")" \
    "($(cat "$work/$side.exists") \"already exists\" lines); $(wc -l <"$work/$side.names") files"
  rm -rf "${work:?}/$side"
done
if cmp -s "$work/before.names" "$work/after.names"; then
  echo "file names: identical"
else
  echo "file names: DIFFER"
  exit 1
fi
