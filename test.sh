#!/usr/bin/env bash
# Installs what is missing, builds a Debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs clang-tidy over the core, runs every test
# through CTest, then checks the second thread under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
./tools/ensure-packages.sh $(grep -v '^#' tools/packages.txt)
BUILD=build/debug
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPARLUNE_SANITIZE=ON -DPARLUNE_WERROR=ON >/dev/null
cmake --build "$BUILD"
./tools/clang_tidy_core.sh "$BUILD"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$BUILD" && ctest --output-on-failure -j"$(nproc)" "$@")
./tools/tsan_check.sh build/tsan
