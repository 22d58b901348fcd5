#!/usr/bin/env bash
# Peak memory and time with one huge message: a mailbox whose middle message
# has a body of 1 GB of ordinary lines, and one whose middle message is a
# single line of 1 GB. Each is extracted with the default options and with
# HTML output, under /usr/bin/time -v; with a reference binary given, that
# one runs too and every file (names, bytes, modes, times) and the status
# lines must be the same.
#
#   bench/huge_message.sh [REFERENCE_BINARY [NEW_BINARY]]
# NEW defaults to the Release build in build/release (built when missing).
# HUGE_MB sets the size (default 1024). The mailboxes and outputs live under
# bench/data/huge (on the disk, as a message's spilled text goes to the
# destination's file system) and are removed at the end (KEEP=1 keeps the
# mailboxes).
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
REF="${1:-}"
NEW="${2:-$ROOT/build/release/cli/parlune-extract}"
SIZE_MB="${HUGE_MB:-1024}"
DATA="$ROOT/bench/data/huge"

if [ ! -x "$NEW" ]; then
  cmake -S "$ROOT" -B "$ROOT/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARLUNE_TESTS=OFF >/dev/null
  cmake --build "$ROOT/build/release" --target parlune-extract >/dev/null
fi
mkdir -p "$DATA"
cleanup() {
  rm -rf "$DATA/out-"*
  [ "${KEEP:-0}" = 1 ] || rm -f "$DATA/"*.mbx
}
trap cleanup EXIT

# lines: 1 GB of lines of some 70 bytes (addresses, angle brackets, "&");
# single: one line of 1 GB (words, addresses, "&"; no angle bracket).
generate() {
  local kind="$1" path="$DATA/$1.mbx"
  [ -f "$path" ] && return
  python3 - "$kind" "$SIZE_MB" "$path" <<'EOF'
import sys
kind, size_mb, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
def message(subject, body):
    return ("From a@b.c Tue Mar  5 10:20:30 1996\n"
            "From: Ann Example <ann@example.org>\n"
            f"Subject: {subject}\n"
            "Date: Tue, 5 Mar 1996 10:20:30 +0000\n"
            "Status: RO\n\n" + body + "\n").encode()
total = size_mb << 20
with open(path, "wb") as out:
    out.write(message("Before", "A small message."))
    out.write(message("Huge " + kind, "")[:-1])
    if kind == "lines":
        block = b"".join(b"Line %06d: see http://example.org/%d & <b>this</b> www.example.com\n"
                         % (i, i) for i in range(16384))
    else:
        block = b"".join(b"word%d http://example.org/%d & www.example.com/x " % (i, i)
                         for i in range(16384))
    written = 0
    while written < total:
        out.write(block)
        written += len(block)
    out.write(b"\n\n")
    out.write(message("After", "Another small message."))
EOF
}

# binary, mailbox, name, options...: prints the peak memory and times.
run() {
  local binary="$1" mailbox="$2" name="$3"
  shift 3
  mkdir "$DATA/out-$name"
  /usr/bin/time -v -o "$DATA/out-$name.time" "$binary" -d "$DATA/out-$name" -y --no-progress "$@" \
    "$mailbox" >"$DATA/out-$name.status" 2>/dev/null || true
  awk -F': ' -v name="$name" '
    /Maximum resident set size/ { rss = $2 / 1024 }
    /Elapsed \(wall clock\)/ { wall = $2 }
    /User time/ { user = $2 }
    /System time/ { sys = $2 }
    END { printf "%-24s peak %7.1f MB  wall %s  user %s s  system %s s\n", name, rss, wall, user, sys }
  ' "$DATA/out-$name.time"
}

describe() { (cd "$DATA/out-$1" && find . -type f -printf '%p %m %T@ %s\n' | LC_ALL=C sort); }
mask() { sed -E 's/[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}/NOW/g' "$DATA/out-$1.status"; }

same() {  # ref name, new name
  if cmp -s <(describe "$1") <(describe "$2") && cmp -s <(mask "$1") <(mask "$2") &&
    (cd "$DATA/out-$1" && find . -type f -print0) |
    (cd "$DATA" && xargs -0 -I{} cmp -s "out-$1/{}" "out-$2/{}"); then
    echo "  identical files and status lines"
  else
    echo "  OUTPUT DIFFERS"
    return 1
  fi
}

status=0
for kind in lines single; do
  generate "$kind"
  for format in default html; do
    options=()
    [ "$format" = html ] && options=(-o addhtml=1)
    run "$NEW" "$DATA/$kind.mbx" "$kind-$format-new" "${options[@]}"
    if [ -n "$REF" ]; then
      run "$REF" "$DATA/$kind.mbx" "$kind-$format-ref" "${options[@]}"
      same "$kind-$format-ref" "$kind-$format-new" || status=1
    fi
    rm -rf "$DATA/out-$kind-$format-"*
  done
done
exit $status
