#!/usr/bin/env bash
# What reading a compressed mailbox costs: the wall time of a run over a
# list-archive-like mailbox (the corpus's LKML mailbox repeated COPIES times)
# as it is and compressed with gzip, xz and zstd, beside the time the
# decompressor alone takes (zcat, xzcat, zstdcat > /dev/null) on the same
# file. The extra time of a compressed run over the plain one should be no
# more than the decompressor's own (median of RUNS runs each, every run into
# a fresh directory).
#
#   bench/compressed.sh PARLUNE_EXTRACT [COPIES] [RUNS]
set -euo pipefail
extract="$1" copies="${2:-20}" runs="${3:-5}"
root="$(cd "$(dirname "$0")/.." && pwd)"
source="$root/../shared/corpus/notmuch-lkml.mbx"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for _ in $(seq "$copies"); do cat "$source"; done >"$work/list.mbx"
gzip -6 -c "$work/list.mbx" >"$work/list.mbx.gz"
xz -6 -c "$work/list.mbx" >"$work/list.mbx.xz"
zstd -q -3 -c "$work/list.mbx" >"$work/list.mbx.zst"

median() { sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }

# median wall seconds of `runs` runs over a mailbox
run_time() {
  for _ in $(seq "$runs"); do
    rm -rf "$work/out" && mkdir "$work/out"
    /usr/bin/time -f '%e' -o "$work/time" "$extract" -d "$work/out" -y --no-progress "$1" \
      >/dev/null 2>&1
    cat "$work/time"
  done | median
}

# median wall seconds of `runs` runs of a decompressor to /dev/null
tool_time() {
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%e' -o "$work/time" "$@" >/dev/null
    cat "$work/time"
  done | median
}

echo "mailbox: $(grep -c '^From ' "$work/list.mbx") messages, $(du -k "$work/list.mbx" | cut -f1) KB; median of $runs runs"
plain="$(run_time "$work/list.mbx")"
printf '%-6s %8s %8s %10s %12s  %s\n' input KB run extra decompress verdict
printf '%-6s %8s %8.2f %10s %12s\n' plain "$(du -k "$work/list.mbx" | cut -f1)" "$plain" - -
status=0
for kind in gz:zcat xz:xzcat zst:zstdcat; do
  ext="${kind%%:*}" tool="${kind#*:}"
  file="$work/list.mbx.$ext"
  compressed="$(run_time "$file")"
  alone="$(tool_time "$tool" "$file")"
  # Within the timer's 10 ms and 10 % of the decompressor's time.
  verdict="$(awk -v c="$compressed" -v p="$plain" -v d="$alone" \
    'BEGIN { print (c - p <= d * 1.1 + 0.02) ? "within" : "OVER" }')"
  [ "$verdict" = within ] || status=1
  printf '%-6s %8s %8.2f %+10.2f %12.2f  %s\n' "$ext" "$(du -k "$file" | cut -f1)" "$compressed" \
    "$(awk -v c="$compressed" -v p="$plain" 'BEGIN { print c - p }')" "$alone" "$verdict"
done
exit $status
