#!/usr/bin/env bash
# What makeindex adds to a run (threads by identifiers, the index pages, the
# navigation lines of the message pages and the reply links that go with
# them), against the same run without it, for two binaries: runs of
# REFERENCE and NEW, makeindex off and on, interleaved round by round so
# that a busy machine weighs on all four alike. Two sets of options: HTML
# with reply threading, and the same with decoding. Two mailboxes: "list",
# a generated list archive of 11,424 posts in threads (bench/list_archive.py),
# and "lkml-x50", the corpus's notmuch-lkml.mbox 50 times over (every
# message and subject 50 times: a stress case for subject reply links).
# Prints the median wall time and processor time (user + system) of each,
# what makeindex adds to the medians, and the median of what it adds within
# each round ("paired").
#
#   bench/navigation_cost.sh REFERENCE [NEW]   NEW defaults to build/release/cli/parlune-extract
#   ROUNDS=7 bench/navigation_cost.sh ...
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
REF="$1"
NEW="${2:-$ROOT/build/release/cli/parlune-extract}"
ROUNDS="${ROUNDS:-7}"
DATA="$ROOT/bench/data"
OUT="$DATA/out-navigation"
"$ROOT/tools/ensure-packages.sh" time bc python3
mkdir -p "$DATA"
declare -A MAILBOXES=([list]="$DATA/list-11424.mbox" [lkml-x50]="$DATA/lkml-x50.mbox")
[ -f "${MAILBOXES[list]}" ] || python3 "$ROOT/bench/mime_mailbox.py" --list 11424 "${MAILBOXES[list]}"
if [ ! -f "${MAILBOXES[lkml-x50]}" ]; then
  for _ in $(seq 1 50); do cat "$ROOT/../shared/corpus/notmuch-lkml.mbox"; done >"${MAILBOXES[lkml-x50]}"
fi
TIMES="$(mktemp)"
trap 'rm -f "$TIMES" "$TIMES.one"; rm -rf "$OUT"' EXIT

html="-y --no-progress -o unixfrom=1 -o addhtml=1 -o extetext=htm -o thread=1"
declare -A SETS=([html]="$html" [html+decoding]="$html -o decodemime=1")

one() {  # mailbox, set, binary name, binary, makeindex: appends "mailbox set name index wall cpu"
  rm -rf "$OUT" && mkdir -p "$OUT" && sync  # the last run's files gone before the clock starts
  local start end
  start=$(date +%s.%N)  # GNU time gives wall time in hundredths only
  # shellcheck disable=SC2086
  /usr/bin/time -f "%U %S" -o "$TIMES.one" "$4" ${SETS[$2]} -o makeindex="$5" -d "$OUT" \
    "${MAILBOXES[$1]}" >/dev/null 2>&1
  end=$(date +%s.%N)
  read -r user sys <"$TIMES.one"
  echo "$1 $2 $3 $5 $(echo "$end - $start" | bc) $(echo "$user + $sys" | bc)" >>"$TIMES"
}

for round in $(seq 1 "$ROUNDS"); do
  for mailbox in list lkml-x50; do
    for set in html html+decoding; do
      for index in 0 1; do
        one "$mailbox" "$set" ref "$REF" "$index"
        one "$mailbox" "$set" new "$NEW" "$index"
      done
    done
  done
  echo "round $round of $ROUNDS done" >&2
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column() {  # mailbox, set, binary, makeindex, field number: the median
  awk -v m="$1" -v s="$2" -v b="$3" -v i="$4" -v f="$5" \
    '$1 == m && $2 == s && $3 == b && $4 == i { print $f }' "$TIMES" | median
}
# What makeindex added within each round (the two runs follow each other,
# so a machine that slows down for a while weighs on both): the median.
paired() {  # mailbox, set, binary: in per cent of the wall time without it
  awk -v m="$1" -v s="$2" -v b="$3" '$1 == m && $2 == s && $3 == b { n[$4]++; w[$4, n[$4]] = $5 }
    END { for (k = 1; k <= n[0] && k <= n[1]; k++) print 100 * (w[1, k] - w[0, k]) / w[0, k] }' \
    "$TIMES" | median
}
printf '%-9s %-14s %-4s %-10s %8s %8s\n' mailbox set bin makeindex wall cpu
for mailbox in list lkml-x50; do
  for set in html html+decoding; do
    for bin in ref new; do
      declare -A wall=() cpu=()
      for index in 0 1; do
        wall[$index]=$(column "$mailbox" "$set" "$bin" "$index" 5)
        cpu[$index]=$(column "$mailbox" "$set" "$bin" "$index" 6)
        printf '%-9s %-14s %-4s %-10s %8.2f %8.2f\n' "$mailbox" "$set" "$bin" "$index" \
          "${wall[$index]}" "${cpu[$index]}"
      done
      printf '%-9s %-14s %-4s %-10s %+7.1f%% %+7.1f%%\n' "$mailbox" "$set" "$bin" "added" \
        "$(echo "100 * (${wall[1]} - ${wall[0]}) / ${wall[0]}" | bc -l)" \
        "$(echo "100 * (${cpu[1]} - ${cpu[0]}) / ${cpu[0]}" | bc -l)"
      printf '%-9s %-14s %-4s %-10s %+7.1f%%\n' "$mailbox" "$set" "$bin" "paired" \
        "$(paired "$mailbox" "$set" "$bin")"
    done
  done
done
