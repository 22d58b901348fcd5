#!/usr/bin/env bash
# Measures parlune-extract against the floor and against git mailsplit.
#
# Builds parlune-extract (Release) and the benchmark tools, generates the
# mailboxes once (kept in bench/data/ until the generator changes), then
# times, side by side with hyperfine, each run writing into a fresh empty
# directory on the same file system as the mailboxes:
#   - default options, HTML with enriched text, links and threading, the
#     floor (also with the checks the rules add, and with times and mode set
#     through the descriptor, --fd) and git mailsplit, on 100 MB and on 1 GB;
#   - system calls per message (strace -c) of the floor and of parlune-extract
#     (default and HTML with threading) on 10 MB;
#   - threading 100,000 messages of which half are replies, without and with;
#   - peak memory (GNU time) for 10 MB and 1 GB;
#   - 10,000 messages that all get the same file name;
#   - the desktop program's run (offscreen, through gui_extract) against the
#     batch run on 100 MB.
# Prints every table and a summary of medians and ratios; raw results (JSON,
# Markdown tables, logs) go to bench/data/results/.
#
#   bench/run.sh                 everything
#   RUNS=5 bench/run.sh          repetitions per command (1 GB runs use RUNS_1G, default 3)
#   bench/run.sh quick           the 100 MB comparison only
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BENCH="$ROOT/bench"
DATA="$BENCH/data"
RESULTS="$DATA/results"
OUT="$DATA/out"
BUILD="${PARLUNE_BENCH_BUILD:-$ROOT/build-bench}"
RUNS="${RUNS:-5}"
RUNS_1G="${RUNS_1G:-3}"
MODE="${1:-all}"

"$ROOT/tools/ensure-packages.sh" hyperfine git time cmake ninja-build g++ python3 strace
"$ROOT/tools/ensure-packages.sh" $(grep -v '^#' "$ROOT/tools/packages.txt")

# --- build -----------------------------------------------------------------
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARLUNE_TESTS=OFF \
  -DPARLUNE_BENCH_GUI=ON >/dev/null
cmake --build "$BUILD" --target parlune-extract gui_extract >/dev/null
cmake -S "$BENCH" -B "$BUILD/bench-tools" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD/bench-tools" >/dev/null
EXTRACT="$BUILD/cli/parlune-extract"
FLOOR="$BUILD/bench-tools/floor_split"
GENERATE="$BUILD/bench-tools/generate_mailbox"
GUI="$BUILD/gui_extract"

# --- mailboxes, generated once -------------------------------------------
mkdir -p "$DATA" "$RESULTS"
stamp="$(sha256sum "$BENCH/generate_mailbox.cpp" | cut -c1-16)"
if [ "$(cat "$DATA/generator.stamp" 2>/dev/null)" != "$stamp" ]; then
  rm -f "$DATA"/*.mbx
  echo "$stamp" >"$DATA/generator.stamp"
fi
mailbox() {  # name, generator arguments...
  local name="$1"
  shift
  if [ ! -f "$DATA/$name.mbx" ]; then
    echo "generating $name.mbx" >&2
    "$GENERATE" "$@" "$DATA/$name.mbx.part"
    mv "$DATA/$name.mbx.part" "$DATA/$name.mbx"
  fi
  echo "$DATA/$name.mbx"
}
MB10="$(mailbox mixed-10M --size 10485760 --seed 1)"
MB100="$(mailbox mixed-100M --size 104857600 --seed 1)"
if [ "$MODE" = all ]; then
  MB1G="$(mailbox mixed-1G --size 1073741824 --seed 1)"
  THREADS="$(mailbox threads-100k --messages 100000 --replies 0.5 --no-tail --seed 2)"
  SAME="$(mailbox same-name-10k --same-name 10000 --seed 3)"
fi

# --- helpers -----------------------------------------------------------------
PREPARE="rm -rf '$OUT' && mkdir -p '$OUT' && sync"
DEFAULT_OPTIONS="-d '$OUT' -y --no-progress"
HTML_OPTIONS="-o addhtml=1 -o thread=1 -o extetext=htm"

messages() { grep -c '^From ' "$1" || true; }

# Reads the mailbox once so that every command starts with it in the page cache.
warm() { cat "$1" >/dev/null; }

compare() {  # label, runs, mailbox
  local label="$1" runs="$2" box="$3"
  warm "$box"
  echo
  echo "=== $label: $(basename "$box"), $(du -h "$box" | cut -f1), $(messages "$box") messages"
  hyperfine --style basic --runs "$runs" --prepare "$PREPARE" \
    --export-json "$RESULTS/$label.json" --export-markdown "$RESULTS/$label.md" \
    -n floor "'$FLOOR' '$box' '$OUT'" \
    -n floor-with-checks "'$FLOOR' --with-checks '$box' '$OUT'" \
    -n floor-fd "'$FLOOR' --fd '$box' '$OUT'" \
    -n parlune-default "'$EXTRACT' $DEFAULT_OPTIONS '$box'" \
    -n parlune-html "'$EXTRACT' $DEFAULT_OPTIONS $HTML_OPTIONS '$box'" \
    -n git-mailsplit "git mailsplit --keep-cr '-o$OUT' '$box'"
}

# System calls per message: strace -c over a whole run, divided by the
# number of messages.
syscalls() {  # label, mailbox, command...
  local label="$1" box="$2"
  shift 2
  rm -rf "$OUT" && mkdir -p "$OUT"
  strace -f -c -o "$RESULTS/$label.strace" "$@" >/dev/null 2>&1
  local total
  total="$(awk '/total/ {print $4}' "$RESULTS/$label.strace")"
  echo "$label: $total system calls, $(python3 -c "print(f'{$total / $(messages "$box"):.2f}')") per message" |
    tee -a "$RESULTS/syscalls.txt"
}

peak_memory() {  # label, mailbox
  local label="$1" box="$2"
  rm -rf "$OUT" && mkdir -p "$OUT"
  /usr/bin/time -f '%M' -o "$RESULTS/$label.rss" "$EXTRACT" -d "$OUT" -y --no-progress "$box" \
    >/dev/null 2>&1
  echo "$label: peak RSS $(cat "$RESULTS/$label.rss") KB" | tee -a "$RESULTS/memory.txt"
}

# --- measurements ----------------------------------------------------------
{
  echo "date: $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')," \
    "$(free -g | awk '/^Mem:/ {print $2}') GB RAM"
  echo "file system: $(df -T "$DATA" | awk 'NR==2 {print $1, $2}') (mailboxes and destination)"
  echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "parlune-extract: $EXTRACT"
  echo "git: $(git --version)"
} | tee "$RESULTS/machine.txt"

compare default-100M "$RUNS" "$MB100"

echo
echo "=== system calls per message: $(basename "$MB10")"
rm -f "$RESULTS/syscalls.txt"
syscalls floor "$MB10" "$FLOOR" "$MB10" "$OUT"
syscalls floor-fd "$MB10" "$FLOOR" --fd "$MB10" "$OUT"
syscalls parlune-default "$MB10" "$EXTRACT" -d "$OUT" -y --no-progress "$MB10"
syscalls parlune-html "$MB10" "$EXTRACT" -d "$OUT" -y --no-progress $HTML_OPTIONS "$MB10"

# The desktop program reads a directory that holds only the mailboxes to
# extract: the 100 MB mailbox, linked into a directory of its own.
mkdir -p "$DATA/desktop"
ln -f "$MB100" "$DATA/desktop/$(basename "$MB100")"
echo
echo "=== desktop program (offscreen) against the batch run: $(basename "$MB100")"
QT_QPA_PLATFORM=offscreen hyperfine --style basic --runs "$RUNS" --prepare "$PREPARE" \
  --export-json "$RESULTS/desktop.json" --export-markdown "$RESULTS/desktop.md" \
  -n batch "'$EXTRACT' $DEFAULT_OPTIONS '$MB100'" \
  -n desktop "'$GUI' '$DATA/desktop' '$OUT'"

if [ "$MODE" = all ]; then
  compare default-1G "$RUNS_1G" "$MB1G"

  warm "$THREADS"
  echo
  echo "=== threading: $(basename "$THREADS"), $(messages "$THREADS") messages," \
    "$(grep -c '^Subject: R[Ee]:' "$THREADS" || true) replies"
  hyperfine --style basic --runs "$RUNS" --prepare "$PREPARE" \
    --export-json "$RESULTS/threading.json" --export-markdown "$RESULTS/threading.md" \
    -n html-without-threading "'$EXTRACT' $DEFAULT_OPTIONS -o addhtml=1 -o thread=0 -o extetext=htm '$THREADS'" \
    -n html-with-threading "'$EXTRACT' $DEFAULT_OPTIONS -o addhtml=1 -o thread=1 -o extetext=htm '$THREADS'"
  rm -rf "$OUT" && mkdir -p "$OUT"
  "$EXTRACT" -d "$OUT" -y --no-progress $HTML_OPTIONS "$THREADS" >/dev/null 2>&1
  echo "reply links written: $(find "$OUT" -type f -exec cat {} + | grep -c '^Reply ' || true)" |
    tee "$RESULTS/threading-links.txt"

  echo
  echo "=== peak memory (default options)"
  rm -f "$RESULTS/memory.txt"
  peak_memory rss-10M "$MB10"
  peak_memory rss-1G "$MB1G"
  echo "largest message: $(awk '/^From / { if (n > max) max = n; n = 0 } { n += length($0) + 1 } END { if (n > max) max = n; print max }' "$MB1G") bytes" |
    tee -a "$RESULTS/memory.txt"

  echo
  echo "=== 10,000 messages with one file name: $(basename "$SAME")"
  rm -rf "$OUT" && mkdir -p "$OUT"
  # Every message after the first logs one "already exists" line; the log
  # is counted as it streams past, not stored (a build from before unique
  # names went on from the numbers taken logged 50 million lines here).
  /usr/bin/time -f '%e s elapsed, %M KB peak RSS' -o "$RESULTS/same-name.time" \
    "$EXTRACT" -d "$OUT" -y --no-progress "$SAME" 2>/dev/null | wc -l -c >"$RESULTS/same-name.count"
  {
    echo "$(cat "$RESULTS/same-name.time")"
    echo "status log: $(awk '{print $1 " lines, " $2 " bytes"}' "$RESULTS/same-name.count")"
    echo "files: $(find "$OUT" -type f | wc -l)"
  } | tee "$RESULTS/same-name.txt"
fi
rm -rf "$OUT"

# --- summary -----------------------------------------------------------------
echo
echo "=== summary (medians of wall-clock time; CPU = user + system, mean)"
python3 - "$RESULTS" <<'EOF'
import json, os, sys
results = sys.argv[1]

def load(label):
    path = os.path.join(results, label + ".json")
    if not os.path.exists(path):
        return None
    return {r["command"]: r for r in json.load(open(path))["results"]}

def line(name, r, base):
    cpu = r["user"] + r["system"]
    ratio = r["median"] / base["median"]
    cpu_ratio = cpu / (base["user"] + base["system"])
    return f"  {name:24} median {r['median']:8.2f} s  CPU {cpu:7.2f} s   x{ratio:5.2f} floor (CPU x{cpu_ratio:4.2f})"

for label in ("default-100M", "default-1G"):
    r = load(label)
    if r is None:
        continue
    print(label)
    for name in ("floor", "floor-with-checks", "floor-fd", "parlune-default", "parlune-html",
                 "git-mailsplit"):
        if name in r:
            print(line(name, r[name], r["floor"]))
    print(f"  parlune-default / git-mailsplit: x{r['parlune-default']['median'] / r['git-mailsplit']['median']:.2f}")
r = load("desktop")
if r is not None:
    a, b = r["batch"], r["desktop"]
    print("desktop")
    print(f"  batch {a['median']:.2f} s, desktop {b['median']:.2f} s: x{b['median'] / a['median']:.2f}"
          f" (CPU x{(b['user'] + b['system']) / (a['user'] + a['system']):.2f})")
r = load("threading")
if r is not None:
    a, b = r["html-without-threading"], r["html-with-threading"]
    print("threading")
    print(f"  without {a['median']:.2f} s, with {b['median']:.2f} s: +{(b['median'] / a['median'] - 1) * 100:.1f} %"
          f" (CPU +{((b['user'] + b['system']) / (a['user'] + a['system']) - 1) * 100:.1f} %)")
EOF
for f in syscalls.txt memory.txt same-name.txt threading-links.txt; do
  [ -f "$RESULTS/$f" ] && cat "$RESULTS/$f"
done
exit 0
