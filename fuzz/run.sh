#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time.
#
#   fuzz/run.sh [SECONDS] [TARGET...]   each target (default: all) for SECONDS
#                                       (default 60), installing clang if needed
#   fuzz/run.sh --smoke [SECONDS]       the same over the seed corpora only
#                                       (default 5 s each); installs nothing and
#                                       exits 77 when clang with libFuzzer is missing
#   fuzz/run.sh --check                 exits 0 when clang with libFuzzer works
#
# The build goes to $PARLUNE_FUZZ_BUILD (default build-fuzz at the top of the
# tree); each target's growing corpus and any crashing input go below it
# (corpus/TARGET, findings/TARGET). A summary line per target gives its
# executions; the script fails when a target finds a fault. FUZZ_FLAGS adds
# libFuzzer flags (e.g. FUZZ_FLAGS=-len_control=0 lets inputs grow to their
# full length at once, rather than slowly from short ones).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${PARLUNE_FUZZ_BUILD:-$ROOT/build-fuzz}"
TARGETS_ALL=(run date sender markup file_name mime threads)

libfuzzer_works() {
  command -v clang++ >/dev/null 2>&1 || return 1
  local probe
  probe="$(mktemp -d)"
  printf '#include <cstddef>\n#include <cstdint>\nextern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n' \
    >"$probe/probe.cpp"
  local ok=1
  if clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" \
    >/dev/null 2>&1; then
    ok=0
  fi
  rm -rf "$probe"
  return $ok
}

smoke=0
case "${1:-}" in
  --check)
    libfuzzer_works
    exit $?
    ;;
  --smoke)
    smoke=1
    shift
    ;;
esac
seconds="${1:-$([ $smoke -eq 1 ] && echo 5 || echo 60)}"
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${TARGETS_ALL[@]}")

if ! libfuzzer_works; then
  if [ $smoke -eq 1 ]; then
    echo "clang with libFuzzer is not installed: fuzz smoke run skipped" >&2
    exit 77
  fi
  "$ROOT/tools/ensure-packages.sh" clang libclang-rt-dev cmake ninja-build
fi

cmake -S "$ROOT/fuzz" -B "$BUILD" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$BUILD" >&2

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
failed=0
printf '%-10s %8s %12s %10s  %s\n' target seconds executions exec/s result
for target in "${targets[@]}"; do
  binary="$BUILD/${target}_fuzzer"
  seeds="$ROOT/fuzz/corpus/$target"
  findings="$BUILD/findings/$target"
  mkdir -p "$findings"
  corpora=()
  if [ $smoke -eq 1 ]; then
    # Read the seeds, write nothing back into the tree.
    work="$(mktemp -d)"
    corpora=("$work" "$seeds")
  else
    work="$BUILD/corpus/$target"
    mkdir -p "$work"
    corpora=("$work" "$seeds")
  fi
  dict=()
  [ -f "$ROOT/fuzz/$target.dict" ] && dict=("-dict=$ROOT/fuzz/$target.dict")
  max_len=4096
  [ "$target" = run ] || [ "$target" = mime ] && max_len=16384
  log="$BUILD/$target.log"
  set +e
  "$binary" -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=1 \
    -artifact_prefix="$findings/" -timeout=25 -rss_limit_mb=4096 ${FUZZ_FLAGS:-} "${dict[@]}" "${corpora[@]}" \
    >"$log" 2>&1
  status=$?
  set -e
  [ $smoke -eq 1 ] && rm -rf "$work"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  if [ $status -eq 0 ]; then
    result="no finding"
  else
    result="FINDING (see $log and $findings)"
    failed=1
    grep -E -A3 'PROPERTY FAILED|ERROR: |runtime error' "$log" | head -20 >&2 || true
  fi
  printf '%-10s %8s %12s %10s  %s\n' "$target" "$seconds" "${runs:-?}" "${rate:-?}" "$result"
done
exit $failed
