#!/usr/bin/env bash
# The cost of the .eml and PDF files beside the message files, on a
# list-archive-like mailbox (the corpus's LKML mailbox repeated COPIES times):
# wall time of a run without them, with writeeml=1 and with writepdf=1 (the
# median of RUNS runs each, every run into a fresh directory), messages per
# second, and peak memory with writepdf=1 on one copy and on COPIES copies.
#
#   bench/companions.sh PARLUNE_EXTRACT [COPIES] [RUNS]
set -euo pipefail
extract="$1" copies="${2:-10}" runs="${3:-5}"
root="$(cd "$(dirname "$0")/.." && pwd)"
source="$root/../shared/corpus/notmuch-lkml.mbx"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for _ in $(seq "$copies"); do cat "$source"; done >"$work/list.mbx"
cp "$source" "$work/one.mbx"

# median wall seconds and peak KB of `runs` runs: options...
measure() {
  local mailbox="$1"
  shift
  for _ in $(seq "$runs"); do
    rm -rf "$work/out" && mkdir "$work/out"
    /usr/bin/time -f '%e %M' -o "$work/time" "$extract" -d "$work/out" -y --no-progress "$@" \
      "$mailbox" >/dev/null 2>&1
    cat "$work/time"
  done | sort -n | awk '{ t[NR] = $1; m[NR] = $2 } END { print t[int((NR + 1) / 2)], m[NR] }'
}

messages="$(grep -c '^From ' "$work/list.mbx")"
read -r plain plainMem < <(measure "$work/list.mbx")
read -r eml emlMem < <(measure "$work/list.mbx" -o writeeml=1)
read -r pdf pdfMem < <(measure "$work/list.mbx" -o writepdf=1)
read -r _ pdfOneMem < <(measure "$work/one.mbx" -o writepdf=1)
echo "mailbox: $messages messages, $(du -k "$work/list.mbx" | cut -f1) KB; median of $runs runs"
awk -v m="$messages" -v p="$plain" -v e="$eml" -v d="$pdf" 'BEGIN {
  printf "no companions   %6.2f s  %7.0f messages/s\n", p, m / p
  printf "writeeml=1      %6.2f s  %+6.1f %% wall time\n", e, (e / p - 1) * 100
  printf "writepdf=1      %6.2f s  %7.0f messages/s\n", d, m / d }'
echo "peak memory, writepdf=1: ${pdfOneMem} KB on 1 copy, ${pdfMem} KB on $copies copies"
