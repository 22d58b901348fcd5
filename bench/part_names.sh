#!/usr/bin/env bash
# Saving many decoded parts of one name. One message with N attachments that
# all ask for the name "a.txt", against one whose N attachments have names of
# their own, for N from 10,000 to 100,000: parlune-extract -o decodemime=1,
# wall time (median of RUNS runs) and time per part. With the numbered names
# found in linear time, the time per part stays flat as N grows and the runs
# of one name cost what the runs of distinct names cost.
#
#   bench/part_names.sh               N = 10,000 20,000 50,000 100,000
#   RUNS=5 bench/part_names.sh 100000
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
DATA="$ROOT/bench/data/parts"
BUILD="${PARLUNE_BENCH_BUILD:-$ROOT/build-bench}"
RUNS="${RUNS:-3}"
COUNTS=("${@:-10000 20000 50000 100000}")
read -r -a COUNTS <<<"${COUNTS[*]}"

"$ROOT/tools/ensure-packages.sh" time python3 cmake ninja-build
"$ROOT/tools/ensure-packages.sh" $(grep -v '^#' "$ROOT/tools/packages.txt")
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARLUNE_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target parlune-extract >/dev/null
EXTRACT="${PARLUNE_EXTRACT:-$BUILD/cli/parlune-extract}"
mkdir -p "$DATA"

mailbox() {  # count, same|distinct
  local file="$DATA/parts-$1-$2.mbx"
  [ -f "$file" ] || python3 - "$1" "$2" "$file" <<'PY'
import sys
count, kind, out = int(sys.argv[1]), sys.argv[2], sys.argv[3]
with open(out, 'w', newline='') as f:
    f.write('From a@b.c Tue Mar  5 10:20:30 1996\r\nSubject: Parts\r\nMIME-Version: 1.0\r\n'
            'Content-Type: multipart/mixed; boundary="b"\r\n\r\n--b\r\n'
            'Content-Type: text/plain\r\n\r\nBody.\r\n')
    for i in range(count):
        name = 'a.txt' if kind == 'same' else f'a{i}-x.txt'
        f.write('--b\r\nContent-Type: application/octet-stream\r\n'
                f'Content-Disposition: attachment; filename="{name}"\r\n\r\npart {i}\r\n')
    f.write('--b--\r\n')
PY
  echo "$file"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-8s %-9s %10s %16s\n' parts names wall "per part"
for count in "${COUNTS[@]}"; do
  for kind in same distinct; do
    box="$(mailbox "$count" "$kind")"
    times=()
    for _ in $(seq "$RUNS"); do
      out="$(mktemp -d "$DATA/out.XXXX")"
      /usr/bin/time -f '%e' -o "$DATA/time.txt" \
        "$EXTRACT" -y --no-progress -d "$out" -o decodemime=1 "$box" >/dev/null 2>&1
      [ "$(ls "$out"/*.files | wc -l)" -eq "$count" ] || { echo "expected $count parts" >&2; exit 1; }
      rm -rf "$out"
      times+=("$(cat "$DATA/time.txt")")
    done
    wall="$(printf '%s\n' "${times[@]}" | median)"
    printf '%-8s %-9s %9ss %13s µs\n' "$count" "$kind" "$wall" \
      "$(awk -v w="$wall" -v n="$count" 'BEGIN { printf "%.1f", w * 1e6 / n }')"
  done
done
