#!/usr/bin/env bash
# What makeindex adds to a run (threads by identifiers, the index pages, the
# navigation lines of the message pages and the reply links that go with
# them), against the same run without it, for two binaries: runs of
# REFERENCE and NEW, makeindex off and on, interleaved round by round so
# that a busy machine weighs on all four alike. Two sets of options: HTML
# with reply threading, and the same with decoding. Prints the median wall
# time and processor time (user + system) of each, and what makeindex adds.
#
#   bench/navigation_cost.sh REFERENCE [NEW]   NEW defaults to build/release/cli/parlune-extract
#   ROUNDS=7 COPIES=50 bench/navigation_cost.sh ...
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
REF="$1"
NEW="${2:-$ROOT/build/release/cli/parlune-extract}"
ROUNDS="${ROUNDS:-7}"
COPIES="${COPIES:-50}"
DATA="$ROOT/bench/data"
MAILBOX="$DATA/lkml-x$COPIES.mbox"
OUT="$DATA/out-navigation"
"$ROOT/tools/ensure-packages.sh" time bc
mkdir -p "$DATA"
if [ ! -f "$MAILBOX" ]; then
  for _ in $(seq 1 "$COPIES"); do cat "$ROOT/../shared/corpus/notmuch-lkml.mbox"; done >"$MAILBOX"
fi
TIMES="$(mktemp)"
trap 'rm -f "$TIMES"; rm -rf "$OUT"' EXIT

html="-y --no-progress -o unixfrom=1 -o addhtml=1 -o extetext=htm -o thread=1"
declare -A SETS=([html]="$html" [html+decoding]="$html -o decodemime=1")

one() {  # set, binary name, binary, makeindex: appends "set name index wall cpu"
  rm -rf "$OUT" && mkdir -p "$OUT"
  # shellcheck disable=SC2086
  /usr/bin/time -f "%e %U %S" -o "$TIMES.one" "$3" ${SETS[$1]} -o makeindex="$4" -d "$OUT" \
    "$MAILBOX" >/dev/null 2>&1
  read -r wall user sys <"$TIMES.one"
  echo "$1 $2 $4 $wall $(echo "$user + $sys" | bc)" >>"$TIMES"
}

for round in $(seq 1 "$ROUNDS"); do
  for set in html html+decoding; do
    for index in 0 1; do
      one "$set" ref "$REF" "$index"
      one "$set" new "$NEW" "$index"
    done
  done
  echo "round $round of $ROUNDS done" >&2
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
printf '%-14s %-4s %-10s %8s %8s\n' set bin makeindex wall cpu
for set in html html+decoding; do
  for bin in ref new; do
    declare -A wall=() cpu=()
    for index in 0 1; do
      wall[$index]=$(awk -v s="$set" -v b="$bin" -v i="$index" '$1 == s && $2 == b && $3 == i { print $4 }' "$TIMES" | median)
      cpu[$index]=$(awk -v s="$set" -v b="$bin" -v i="$index" '$1 == s && $2 == b && $3 == i { print $5 }' "$TIMES" | median)
      printf '%-14s %-4s %-10s %8.2f %8.2f\n' "$set" "$bin" "$index" "${wall[$index]}" "${cpu[$index]}"
    done
    printf '%-14s %-4s %-10s %+7.1f%% %+7.1f%%\n' "$set" "$bin" "added" \
      "$(echo "100 * (${wall[1]} - ${wall[0]}) / ${wall[0]}" | bc -l)" \
      "$(echo "100 * (${cpu[1]} - ${cpu[0]}) / ${cpu[0]}" | bc -l)"
  done
done
