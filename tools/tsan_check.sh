#!/usr/bin/env bash
# Builds the second thread's tests and parlune-extract with ThreadSanitizer
# in a build folder of their own, runs the tests, and runs parlune-extract on
# a generated mailbox with the default options and with HTML and reply
# threading. Fails on any report.
#
#   tools/tsan_check.sh [BUILD_DIR]   (build/tsan by default)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build/tsan}"
TESTS=(file_finisher_test scan_ahead_test message_navigation_test index_page_test)
TARGETS=(parlune-extract "${TESTS[@]}")

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DPARLUNE_TSAN=ON >/dev/null
cmake --build "$BUILD" --target "${TARGETS[@]}" >/dev/null

export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for test in "${TESTS[@]}"; do
  "$(find "$BUILD/tests" -name "$test" -type f -perm -u+x | head -n1)" --gtest_brief=1 \
    >"$work/$test.log" 2>&1 || { cat "$work/$test.log"; echo "tsan: $test failed"; exit 1; }
done

# Six hundred messages: recurring subjects (numbered file names), replies
# (reply links), dates inside and outside the date range.
mailbox="$work/generated.mbx"
awk 'BEGIN {
  split("Lunch?|Meeting|Budget|Release notes|Travel", subjects, "|")
  for (i = 0; i < 600; i++) {
    s = subjects[i % 5 + 1]
    if (i % 3 == 1) s = "Re: " s
    year = 1990 + i % 15
    printf "From sender%d@example.org Tue Mar  5 10:20:%02d %d\r\n", i % 7, i % 60, year
    printf "From: Sender %d <sender%d@example.org>\r\n", i % 7, i % 7
    printf "Subject: %s\r\n", s
    printf "Date: Tue, 5 Mar %d 10:20:%02d +0000\r\n\r\n", year, i % 60
    for (l = 0; l < i % 20 + 1; l++) printf "Line %d of message %d, http://example.org/%d\r\n", l, i, l
    printf "\r\n"
  }
}' >"$mailbox"

extract="$BUILD/cli/parlune-extract"
run() {  # name, options...
  local name="$1"
  shift
  mkdir "$work/$name"
  if ! "$extract" -d "$work/$name" -y --no-progress "$@" "$mailbox" >"$work/$name.status" \
    2>"$work/$name.err"; then
    cat "$work/$name.err"
    echo "tsan: parlune-extract $name failed"
    exit 1
  fi
  [ -n "$(ls "$work/$name")" ] || { echo "tsan: parlune-extract $name wrote nothing"; exit 1; }
}
run default
run html -o addhtml=1 -o thread=1 -o makeindex=1
run decoded -o addhtml=1 -o thread=1 -o makeindex=1 -o decodemime=1
echo "tsan: no reports"
