#!/usr/bin/env bash
# Huge input, measured by hand (a benchmark, not a test): builds a Release
# parlune-extract and reports time and peak memory for
#   - mailboxes of 400 MB and 4 GB (32 KB messages): memory must stay flat;
#   - single lines of 100 MB and 1 GB: memory grows with the line, linearly;
#   - a line of 300 MB under `ulimit -v` 800 MB: the run ends with a read
#     failure rather than the program;
#   - a run with attachments and reply threading under `ulimit -n 32`.
#
#   tests/reliability/huge.sh [WORKDIR]     (default /tmp/parlune-huge; needs ~10 GB)
#
# PARLUNE_HUGE_BUILD chooses the build directory (default build-huge at the
# top of the tree); KEEP=1 keeps the generated files.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
WORK="${1:-/tmp/parlune-huge}"
BUILD="${PARLUNE_HUGE_BUILD:-$ROOT/build-huge}"

"$ROOT/tools/ensure-packages.sh" $(grep -v '^#' "$ROOT/tools/packages.txt") time
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARLUNE_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target parlune-extract >&2
EXTRACT="$BUILD/parlune-extract"

mkdir -p "$WORK"
trap '[ "${KEEP:-0}" = 1 ] || rm -rf "$WORK"' EXIT
SEPARATOR='From jo@example.org Tue Mar  5 10:20:30 1996'

# A mailbox of `count` messages of about 32 KB, each with its own subject.
messages() {
  awk -v count="$1" -v sep="$SEPARATOR" 'BEGIN {
    line = sprintf("%0127d", 0); gsub(/0/, "x", line)
    for (i = 0; i < 255; ++i) body = body line "\r\n"
    for (m = 0; m < count; ++m)
      printf "%s\r\nFrom: Jo <jo@example.org>\r\nSubject: Message %d\r\nStatus: RO\r\n\r\n%s",
             sep, m, body
  }'
}

# One message whose body is a single line of `bytes` bytes.
one_line() {
  printf '%s\r\nSubject: One line\r\nStatus: RO\r\n\r\n' "$SEPARATOR"
  head -c "$1" /dev/zero | tr '\0' 'x'
  printf '\r\n'
}

# Runs parlune-extract on a mailbox into a fresh directory; prints
# "label  size  seconds  peak-RSS-MB  files".
measure() {
  local label="$1" mailbox="$2"
  shift 2
  local out="$WORK/out"
  rm -rf "$out"
  mkdir -p "$out"
  /usr/bin/time -o "$WORK/time" -f '%e %M' "$EXTRACT" -y --no-progress -o chanfiledate=0 \
    -o readonly=0 "$@" -d "$out" "$mailbox" >/dev/null 2>"$WORK/err" ||
    echo "$label: parlune-extract failed: $(head -3 "$WORK/err")" >&2
  local stats seconds rss_kb
  stats="$(tail -1 "$WORK/time")"
  seconds="${stats% *}"
  rss_kb="${stats#* }"
  local files
  files="$(find "$out" -type f | wc -l)"
  printf '%-28s %10s MB %9s s %9s MB %9s files\n' "$label" \
    "$(($(stat -c %s "$mailbox") / 1048576))" "$seconds" "$((rss_kb / 1024))" "$files"
  rm -rf "$out"
}

echo "Generating mailboxes in $WORK ..." >&2
messages 12800 >"$WORK/400mb.mbx"
messages 128000 >"$WORK/4gb.mbx"
one_line $((100 << 20)) >"$WORK/line100mb.mbx"
one_line $((1 << 30)) >"$WORK/line1gb.mbx"

printf '%-28s %13s %11s %12s %15s\n' input size time peak-memory written
measure "mailbox 400 MB, text" "$WORK/400mb.mbx"
measure "mailbox 4 GB, text" "$WORK/4gb.mbx"
measure "mailbox 4 GB, HTML" "$WORK/4gb.mbx" -o addhtml=1 -o extetext=htm
rm -f "$WORK/400mb.mbx" "$WORK/4gb.mbx"
measure "line 100 MB, text" "$WORK/line100mb.mbx"
measure "line 1 GB, text" "$WORK/line1gb.mbx"
measure "line 1 GB, HTML" "$WORK/line1gb.mbx" -o addhtml=1 -o extetext=htm
rm -f "$WORK/line1gb.mbx"

# Not enough memory for the line: a read failure, not a crash.
one_line $((300 << 20)) >"$WORK/line300mb.mbx"
mkdir -p "$WORK/out"
set +e
(ulimit -v 800000 && exec "$EXTRACT" -y --no-progress -d "$WORK/out" "$WORK/line300mb.mbx" \
  >"$WORK/oom.log" 2>&1)
status=$?
set -e
printf 'line 300 MB, ulimit -v 800 MB: exit status %d, %s\n' "$status" \
  "$(grep -E 'Error reading|terminate' "$WORK/oom.log" | head -1)"
rm -rf "$WORK/out" "$WORK/line300mb.mbx" "$WORK/line100mb.mbx"

# Few open files: 400 messages, each with an attachment, half of them replies.
mkdir -p "$WORK/att"
for i in $(seq 0 199); do
  printf 'attachment %d\n' "$i" >"$WORK/att/a$i.doc"
  printf '%s\r\nSubject: Topic %d\r\nX-Attachments: %s/att/a%d.doc;\r\n\r\nbody\r\n' \
    "$SEPARATOR" "$i" "$WORK" "$i"
  printf '%s\r\nSubject: Re: Topic %d\r\n\r\nreply\r\n' "$SEPARATOR" "$i"
done >"$WORK/threads.mbx"
mkdir -p "$WORK/out"
set +e
(ulimit -n 32 && exec "$EXTRACT" -y --no-progress -a -o copyxatt=1 -o addhtml=1 -o thread=1 \
  -o extetext=htm -d "$WORK/out" "$WORK/threads.mbx" >"$WORK/threads.log" 2>&1)
status=$?
set -e
printf 'ulimit -n 32: exit status %d, %d files written, %d reply links, %d failure boxes\n' \
  "$status" "$(find "$WORK/out" -type f | wc -l)" \
  "$(cat "$WORK"/out/*.htm | grep -c 'to this message can be found in')" \
  "$(grep -c 'Error' "$WORK/threads.log" || true)"
