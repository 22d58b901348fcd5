#!/usr/bin/env bash
# Decoding cost: parlune-extract with decodemime off and on over MIME-heavy
# mailboxes (bench/mime_mailbox.py): processor time (user + system, which a
# busy machine disturbs less than wall time), wall time and peak memory
# (GNU time), the median of RUNS runs each. Decoding on should cost at most twice the
# run with it off, and its peak memory should not grow with the mailbox's
# size (only with its largest message).
#
#   bench/mime_bench.sh            50 MB and 100 MB mailboxes, largest message 20 MB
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
