#!/usr/bin/env bash
# What reading a compressed mailbox costs: runs over MAILBOX as it is and
# compressed with gzip, xz and zstd, beside the decompressor alone on the
# same file (zcat, xzcat, zstdcat > /dev/null). The extra time of a
# compressed run over the plain one should be no more than the
# decompressor's own. Times are the median of RUNS runs, every run into a
# fresh directory: wall seconds, and processor seconds (user + system),
# which other work on the machine disturbs less; the verdict is on the
# processor seconds, within 10 % and the timer's 10 ms.
#
#   bench/compressed.sh PARLUNE_EXTRACT MAILBOX [RUNS]
set -euo pipefail
extract="$1" mailbox="$2" runs="${3:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cp "$mailbox" "$work/box.mbx"
gzip -6 -c "$work/box.mbx" >"$work/box.mbx.gz"
xz -6 -T1 -c "$work/box.mbx" >"$work/box.mbx.xz"
zstd -q -3 -c "$work/box.mbx" >"$work/box.mbx.zst"

# "wall cpu": the medians of `runs` timings of a command
timed() {
  for _ in $(seq "$runs"); do
    "$@"
    awk '{ print $1, $2 + $3 }' "$work/time"
  done | sort -n -k2 | awk '{ w[NR] = $1; c[NR] = $2 } END { m = int((NR + 1) / 2); print w[m], c[m] }'
}
one_run() {
  rm -rf "$work/out" && mkdir "$work/out"
  /usr/bin/time -f '%e %U %S' -o "$work/time" "$extract" -d "$work/out" -y --no-progress "$1" \
    >/dev/null 2>&1
}
one_tool() { /usr/bin/time -f '%e %U %S' -o "$work/time" "$@" >/dev/null; }
kb() { du -k "$1" | cut -f1; }

echo "mailbox: $(grep -c '^From ' "$work/box.mbx") messages, $(kb "$work/box.mbx") KB; median of $runs runs"
read -r plainWall plainCpu < <(timed one_run "$work/box.mbx")
printf '%-6s %8s %8s %8s %10s %10s %10s  %s\n' input KB wall cpu "extra cpu" "tool wall" "tool cpu" verdict
printf '%-6s %8s %8.2f %8.2f\n' plain "$(kb "$work/box.mbx")" "$plainWall" "$plainCpu"
status=0
for kind in gz:zcat xz:xzcat zst:zstdcat; do
  ext="${kind%%:*}" tool="${kind#*:}"
  file="$work/box.mbx.$ext"
  read -r wall cpu < <(timed one_run "$file")
  read -r toolWall toolCpu < <(timed one_tool "$tool" "$file")
  extra="$(awk -v c="$cpu" -v p="$plainCpu" 'BEGIN { printf "%+.2f", c - p }')"
  verdict="$(awk -v e="$extra" -v d="$toolCpu" 'BEGIN { print (e <= d * 1.1 + 0.01) ? "within" : "OVER" }')"
  [ "$verdict" = within ] || status=1
  printf '%-6s %8s %8.2f %8.2f %10s %10.2f %10.2f  %s\n' "$ext" "$(kb "$file")" "$wall" "$cpu" \
    "$extra" "$toolWall" "$toolCpu" "$verdict"
done
exit $status
