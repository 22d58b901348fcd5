#!/usr/bin/env bash
# The cost of writing every file unnamed and naming it when complete
# (O_TMPFILE and linkat, or a hidden name and a rename): a default run and a
# run with MIME decoding over the generated 100 MB mailbox, by the build
# before that change and the build after it, timed side by side with
# hyperfine (RUNS runs each, each into a fresh empty directory). Then
# bench/compare_runs.sh checks that both leave the same files, modes, times
# and status lines.
#
#   bench/unnamed_files.sh BEFORE_BINARY [AFTER_BINARY]
# AFTER defaults to the Release build in build-bench (built here when missing).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
DATA="$ROOT/bench/data"
BUILD="${PARLUNE_BENCH_BUILD:-$ROOT/build-bench}"
RUNS="${RUNS:-5}"
BEFORE="$1"
AFTER="${2:-$BUILD/cli/parlune-extract}"

"$ROOT/tools/ensure-packages.sh" hyperfine time cmake ninja-build g++
if [ ! -x "$AFTER" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARLUNE_TESTS=OFF >/dev/null
  cmake --build "$BUILD" --target parlune-extract >/dev/null
fi
cmake -S "$ROOT/bench" -B "$BUILD/bench-tools" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD/bench-tools" --target generate_mailbox >/dev/null
mkdir -p "$DATA"
MAILBOX="$DATA/unnamed-100m.mbx"
[ -f "$MAILBOX" ] || "$BUILD/bench-tools/generate_mailbox" --size 104857600 --seed 1 "$MAILBOX"
OUT="$DATA/out-unnamed"

for options in "" "-o decodemime=1"; do
  hyperfine --runs "$RUNS" --warmup 1 \
    --prepare "rm -rf '$OUT' && mkdir -p '$OUT'" \
    -n "before ${options:-default}" "$BEFORE -y --no-progress $options -d '$OUT' '$MAILBOX'" \
    -n "after ${options:-default}" "$AFTER -y --no-progress $options -d '$OUT' '$MAILBOX'"
done
rm -rf "$OUT"
# shellcheck disable=SC2086
"$ROOT/bench/compare_runs.sh" "$BEFORE" "$AFTER" "$MAILBOX"
