#!/usr/bin/env bash
# Decoding cost: parlune-extract with decodemime off and on over MIME-heavy
# mailboxes (bench/mime_mailbox.py): processor time (user + system, which a
# busy machine disturbs less than wall time), wall time and peak memory
# (GNU time), the median of RUNS runs each. Decoding on should cost at most twice the
# run with it off, and its peak memory should not grow with the mailbox's
# size (only with its largest message).
#
# A list archive's mix (mime_mailbox.py --archive) is held to tighter goals:
# decoding at most 1.5 x the wall time of the run without it, and peak
# memory at most 32 MB + 2 x the largest message; the table says whether
# each is met.
#
#   bench/mime_bench.sh            50 MB and 100 MB mailboxes, largest message 20 MB,
#                                  and a 50 MB list archive whose largest message holds a 5 MB photo
#   RUNS=5 bench/mime_bench.sh
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
DATA="$ROOT/bench/data/mime"
BUILD="${PARLUNE_BENCH_BUILD:-$ROOT/build-bench}"
RUNS="${RUNS:-3}"

"$ROOT/tools/ensure-packages.sh" time python3 cmake ninja-build
"$ROOT/tools/ensure-packages.sh" $(grep -v '^#' "$ROOT/tools/packages.txt")
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARLUNE_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target parlune-extract >/dev/null
EXTRACT="$BUILD/cli/parlune-extract"

mkdir -p "$DATA"
stamp="$(sha256sum "$ROOT/bench/mime_mailbox.py" | cut -c1-16)"
if [ "$(cat "$DATA/generator.stamp" 2>/dev/null)" != "$stamp" ]; then
  rm -f "$DATA"/*.mbx
  echo "$stamp" >"$DATA/generator.stamp"
fi

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

measure() {  # mailbox, decodemime value: prints "cpu_seconds wall_seconds peak_MB"
  local cpus=() times=() peaks=()
  for _ in $(seq "$RUNS"); do
    local out
    out="$(mktemp -d "$DATA/out.XXXX")"
    /usr/bin/time -f '%U %S %e %M' -o "$DATA/time.txt" \
      "$EXTRACT" -y --no-progress -d "$out" -o "decodemime=$2" "$1" >/dev/null 2>&1
    rm -rf "$out"
    read -r user system seconds kb <"$DATA/time.txt"
    cpus+=("$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')")
    times+=("$seconds")
    peaks+=("$((kb / 1024))")
  done
  echo "$(printf '%s\n' "${cpus[@]}" | median) $(printf '%s\n' "${times[@]}" | median)" \
    "$(printf '%s\n' "${peaks[@]}" | median)"
}

echo "| mailbox | CPU s off | CPU s on | CPU ratio | wall s off | wall s on | peak MB off | peak MB on |"
echo "|---|---|---|---|---|---|---|---|"
for mb in 50 100; do
  box="$DATA/mime-$mb.mbx"
  [ -f "$box" ] || python3 "$ROOT/bench/mime_mailbox.py" "$mb" "$box" --largest-mb 20
  read -r offC offS offM <<<"$(measure "$box" 0)"
  read -r onC onS onM <<<"$(measure "$box" 1)"
  ratio="$(awk -v a="$onC" -v b="$offC" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
  echo "| $mb MB (largest message 20 MB) | $offC | $onC | $ratio | $offS | $onS | $offM | $onM |"
done

# The largest message of a mailbox, in MB (separator lines "From user").
largest_message_mb() {
  python3 - "$1" <<'PY'
import re, sys
data = open(sys.argv[1], 'rb').read()
starts = [m.start() for m in re.finditer(rb'(?m)^From user', data)] + [len(data)]
print('%.1f' % (max(b - a for a, b in zip(starts, starts[1:])) / 1048576))
PY
}

echo
echo "| list archive | wall s off | wall s on | wall ratio (goal 1.5) | CPU s off | CPU s on | peak MB on | memory goal MB (32 + 2 x largest) |"
echo "|---|---|---|---|---|---|---|---|"
for mb in 50; do
  box="$DATA/archive-$mb.mbx"
  [ -f "$box" ] || python3 "$ROOT/bench/mime_mailbox.py" "$mb" "$box" --archive --largest-mb 5
  largest="$(largest_message_mb "$box")"
  read -r offC offS offM <<<"$(measure "$box" 0)"
  read -r onC onS onM <<<"$(measure "$box" 1)"
  ratio="$(awk -v a="$onS" -v b="$offS" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
  goal="$(awk -v l="$largest" 'BEGIN { printf "%.0f", 32 + 2 * l }')"
  met() { awk -v v="$1" -v g="$2" 'BEGIN { print (v <= g ? "met" : "MISSED") }'; }
  echo "| $mb MB (largest message $largest MB) | $offS | $onS | $ratio $(met "$ratio" 1.5) |" \
    "$offC | $onC | $onM | $goal $(met "$onM" "$goal") |"
done
