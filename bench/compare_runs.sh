#!/usr/bin/env bash
# Runs two parlune-extract binaries on the same mailbox with the same options
# and compares everything they leave: the files (names, bytes, permission
# bits, modification times) and the status lines (with the clock masked).
# For checking that a change made for speed changed nothing else.
#
#   bench/compare_runs.sh REFERENCE_BINARY NEW_BINARY MAILBOX [parlune-extract options...]
set -euo pipefail
ref="$1" new="$2" mailbox="$3"
shift 3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

run() {  # binary, name, options...: both write to one path (reply links name it), then move away
  local binary="$1" name="$2"
  shift 2
  mkdir "$work/out"
  date +%s >"$work/$name.start"
  "$binary" -d "$work/out" -y --no-progress "$@" "$mailbox" >"$work/$name.status" 2>"$work/$name.err" || true
  mv "$work/out" "$work/$name"
}
describe() {  # name: one line per file with its mode and its stamped modification time
  local start
  start="$(cat "$work/$1.start")"
  (cd "$work/$1" && find . -type f -printf '%p %m %T@\n' | LC_ALL=C sort |
    awk -v start="$start" '{ if ($NF + 0 >= start - 1) $NF = "unstamped"; print }')
}
mask() { sed -E 's/[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}/NOW/g' "$1"; }

run "$ref" ref "$@"
run "$new" new "$@"
status=0
diff <(describe ref) <(describe new) >/dev/null || { echo "file list, modes or times differ"; status=1; }
# The index pages (by thread, by date, and the destination's) say when they
# were written: the clock is masked there too.
find "$work/ref" "$work/new" \( -name '*.index*.htm' -o -name '*.dates*.htm' -o -name index.htm \) \
  -exec sed -i -E 's/written [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}([.,])/written NOW\1/' {} +
diff -r "$work/ref" "$work/new" >/dev/null || { echo "file contents differ"; status=1; }
diff <(mask "$work/ref.status") <(mask "$work/new.status") >/dev/null || { echo "status lines differ"; status=1; }
diff <(mask "$work/ref.err") <(mask "$work/new.err") >/dev/null || { echo "messages differ"; status=1; }
echo "$(find "$work/ref" -type f | wc -l) files, $(wc -l <"$work/ref.status") status lines: $([ $status = 0 ] && echo identical || echo DIFFERENT)"
exit $status
