#!/usr/bin/env bash
# Builds calc/ and its tests with the software extended type (the softext
# preset) and runs them; softext_tests holds that type to the x87's bits.
# VELTRANE_SOFTEXT_OPS sets the operations per differential case.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VELTRANE_SOFTEXT_BUILD_DIR:-build-softext}
cmake --preset softext -B "$build"
cmake --build "$build" -j "$(nproc)"
ctest --preset softext --test-dir "$build" -j "$(nproc)"
