#!/usr/bin/env bash
# Peak memory with decodemime on a mailbox of one huge message: parlune-extract
# (Release) under GNU time, its maximum resident set and wall time, for
#   parts    a 1 GB message: text and base64 attachments of 150, 100 and 50 MB
#   qp       a 300 MB quoted-printable text body
#   oneline  a 1 GB message whose body is one line
# The mailboxes are generated (bench/huge_mime_mailbox.py), used and deleted.
# With a reference binary, its output is compared with cmp and its peak shown
# beside.
#
#   bench/huge_decoded.sh [REFERENCE_BINARY]
#   SCALE=0.1 KINDS="qp" bench/huge_decoded.sh   smaller mailboxes, some kinds
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${PARLUNE_BENCH_BUILD:-$ROOT/build-bench}"
SCALE="${SCALE:-1}"
KINDS="${KINDS:-parts qp oneline}"
REF="${1:-}"

"$ROOT/tools/ensure-packages.sh" time python3 cmake ninja-build
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARLUNE_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target parlune-extract >/dev/null
EXTRACT="$BUILD/cli/parlune-extract"

work="$(mktemp -d "${TMPDIR:-/tmp}/huge-decoded.XXXXXX")"
trap 'rm -rf "$work"' EXIT

run() {  # binary, mailbox, output dir: prints "peak_MB wall_seconds"
  mkdir -p "$3"
  /usr/bin/time -f '%M %e' -o "$work/time" \
    "$1" -y --no-progress -d "$3" -o decodemime=1 "$2" >/dev/null 2>&1 || true
  awk '{ printf "%d %s", $1 / 1024, $2 }' "$work/time"
}

printf '%-8s %10s %12s %9s %12s %s\n' kind mailbox_MB largest_MB peak_MB wall_s "reference"
for kind in $KINDS; do
  mailbox="$work/$kind.mbx"
  python3 "$ROOT/bench/huge_mime_mailbox.py" "$kind" "$mailbox" "$SCALE"
  read -r peak wall <<<"$(run "$EXTRACT" "$mailbox" "$work/new")"
  # The largest part: the largest file written (the message file or a saved part).
  largest="$(find "$work/new" -type f -printf '%s\n' | sort -n | tail -1)"
  reference="-"
  if [ -n "$REF" ]; then
    read -r refPeak refWall <<<"$(run "$REF" "$mailbox" "$work/ref")"
    same="identical"
    diff -r "$work/ref" "$work/new" >/dev/null || same="DIFFERENT"
    reference="peak ${refPeak} MB, ${refWall} s, output $same"
    rm -rf "$work/ref"
  fi
  printf '%-8s %10d %12d %9d %12s %s\n' "$kind" $(($(stat -c %s "$mailbox") / 1048576)) \
    $((largest / 1048576)) "$peak" "$wall" "$reference"
  rm -rf "$work/new" "$mailbox"
done
