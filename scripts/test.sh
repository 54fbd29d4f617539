#!/usr/bin/env bash
# Builds everything and runs every test through CTest.
#   --shuffle   in a random order: the suites (ctest --schedule-random) and
#               the functions within each Qt Test suite (VELTRANE_TEST_SHUFFLE;
#               each suite prints the seed that repeats its order).
set -euo pipefail
cd "$(dirname "$0")/.."
order=()
if [ "${1:-}" = "--shuffle" ]; then
    order=(--schedule-random)
    export VELTRANE_TEST_SHUFFLE=${VELTRANE_TEST_SHUFFLE:-random}
    shift
fi
if [ $# -ne 0 ]; then
    echo "usage: $0 [--shuffle]" >&2
    exit 2
fi
bash scripts/deps.sh
build=${VELTRANE_BUILD_DIR:-build}
cmake --preset default -B "$build" ${VELTRANE_CMAKE_ARGS:-}
cmake --build "$build" -j "$(nproc)"
ctest --preset default --test-dir "$build" -j "$(nproc)" "${order[@]}"
