#!/usr/bin/env bash
# The cost of the archive pages: index pages, threads and the navigation
# lines of message pages (makeindex), on a list archive with References:
# COPIES copies of the corpus's notmuch-lkml.mbox (210 messages each) in one
# mailbox. Times HTML with reply threading and decoding, and text, each with
# makeindex off and on (hyperfine, RUNS runs, each into a fresh directory),
# then prints peak memory (GNU time) of the HTML runs.
#
#   bench/archive.sh [BINARY]     BINARY defaults to build/release/cli/parlune-extract
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BIN="${1:-$ROOT/build/release/cli/parlune-extract}"
RUNS="${RUNS:-5}"
COPIES="${COPIES:-50}"
DATA="$ROOT/bench/data"
MAILBOX="$DATA/lkml-x$COPIES.mbox"
OUT="$DATA/out-archive"
"$ROOT/tools/ensure-packages.sh" hyperfine time
mkdir -p "$DATA"
if [ ! -f "$MAILBOX" ]; then
  for _ in $(seq 1 "$COPIES"); do cat "$ROOT/../shared/corpus/notmuch-lkml.mbox"; done >"$MAILBOX"
fi
common="-y --no-progress -o decodemime=1 -o unixfrom=1"
html="-o addhtml=1 -o extetext=htm -o thread=1"
hyperfine --runs "$RUNS" --warmup 1 --prepare "rm -rf '$OUT' && mkdir -p '$OUT'" \
  -n "html, makeindex off" "$BIN $common $html -d '$OUT' '$MAILBOX'" \
  -n "html, makeindex on" "$BIN $common $html -o makeindex=1 -d '$OUT' '$MAILBOX'" \
  -n "text, makeindex off" "$BIN $common -d '$OUT' '$MAILBOX'" \
  -n "text, makeindex on" "$BIN $common -o makeindex=1 -d '$OUT' '$MAILBOX'"
for index in 0 1; do
  rm -rf "$OUT" && mkdir -p "$OUT"
  # shellcheck disable=SC2086
  /usr/bin/time -f "html, makeindex=$index: %M KB peak" "$BIN" $common $html -o makeindex=$index \
    -d "$OUT" "$MAILBOX" >/dev/null
done
rm -rf "$OUT"
