#!/usr/bin/env bash
# The cost of the .eml and PDF files beside the message files, on a
# list-archive-like mailbox (the corpus's LKML mailbox repeated COPIES times):
# wall time and CPU time (user + system) of a run without them, with
# writeeml=1 and with writepdf=1 (the median of RUNS runs each, every run into
# a fresh directory), messages per second, and peak memory with writepdf=1 on
# one copy and on COPIES copies. On a busy machine the CPU times say more.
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

# median wall seconds, peak KB and median CPU seconds of `runs` runs: options...
measure() {
  local mailbox="$1"
  shift
  : >"$work/times"
  for _ in $(seq "$runs"); do
    rm -rf "$work/out" && mkdir "$work/out"
    /usr/bin/time -f '%e %M %U %S' -o "$work/time" "$extract" -d "$work/out" -y --no-progress \
      "$@" "$mailbox" >/dev/null 2>&1
    cat "$work/time" >>"$work/times"
  done
  median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
  echo "$(awk '{ print $1 }' "$work/times" | median)" \
    "$(awk '{ print $2 }' "$work/times" | sort -n | tail -1)" \
    "$(awk '{ print $3 + $4 }' "$work/times" | median)"
}

messages="$(grep -c '^From ' "$work/list.mbx")"
read -r plain plainMem plainCpu < <(measure "$work/list.mbx")
read -r eml emlMem emlCpu < <(measure "$work/list.mbx" -o writeeml=1)
read -r pdf pdfMem pdfCpu < <(measure "$work/list.mbx" -o writepdf=1)
read -r _ pdfOneMem _ < <(measure "$work/one.mbx" -o writepdf=1)
echo "mailbox: $messages messages, $(du -k "$work/list.mbx" | cut -f1) KB; median of $runs runs"
awk -v m="$messages" -v p="$plain" -v e="$eml" -v d="$pdf" -v pc="$plainCpu" -v ec="$emlCpu" \
  -v dc="$pdfCpu" 'BEGIN {
  printf "                 wall s  CPU s\n"
  printf "no companions   %6.2f %6.2f  %7.0f messages/s (wall)\n", p, pc, m / p
  printf "writeeml=1      %6.2f %6.2f  %+6.1f %% wall, %+6.1f %% CPU\n", e, ec, (e / p - 1) * 100, (ec / pc - 1) * 100
  printf "writepdf=1      %6.2f %6.2f  %7.0f messages/s (wall), %.0f per CPU second, %.2f ms CPU each\n", d, dc, m / d, m / dc, dc / m * 1000 }'
echo "peak memory, writepdf=1: ${pdfOneMem} KB on 1 copy, ${pdfMem} KB on $copies copies"
