#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan (VELTRANE_SANITIZE) and
# runs the whole suite; the sanitize test preset sets the sanitizers' options.
# Leaks that belong to system libraries under the GUI tests are named in
# scripts/lsan.supp; ours are still reported.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VELTRANE_ASAN_BUILD_DIR:-build-asan}

# VELTRANE_SANITIZE_CMAKE_ARGS adds configure options for a local run only.
cmake --preset sanitize -B "$build" ${VELTRANE_SANITIZE_CMAKE_ARGS:-}
cmake --build "$build" -j "$(nproc)"
ctest --preset sanitize --test-dir "$build" -j "$(nproc)"
