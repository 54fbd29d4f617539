#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan (VELTRANE_SANITIZE) and
# runs the whole suite. Leaks that belong to system libraries under the GUI
# tests are named in scripts/lsan.supp; ours are still reported.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${VELTRANE_ASAN_BUILD_DIR:-build-asan}

# VELTRANE_SANITIZE_CMAKE_ARGS adds configure options for a local run only.
cmake -S . -B "$build" -G Ninja -DVELTRANE_SANITIZE=ON ${VELTRANE_SANITIZE_CMAKE_ARGS:-}
cmake --build "$build" -j "$(nproc)"

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
