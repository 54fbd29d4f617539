#!/usr/bin/env bash
# Builds everything and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${VELTRANE_BUILD_DIR:-build}
cmake --preset default -B "$build" ${VELTRANE_CMAKE_ARGS:-}
cmake --build "$build" -j "$(nproc)"
ctest --preset default --test-dir "$build" -j "$(nproc)"
