#!/usr/bin/env bash
# Builds the page's core and calc/'s tests with emscripten (the wasm preset,
# in build-wasm/), runs those tests under Node, and holds the core to the
# desktop's under Node's test runner: its answers to thousands of requests
# against the same functions built natively, its texts against
# veltrane-calc's, the share format against the desktop's import and
# export. Then prints its figures (bench/wasm-core.mjs).
# VELTRANE_BUILD_DIR is the native build the answers come from (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --wasm
native=${VELTRANE_BUILD_DIR:-build}
[ -f "$native/build.ninja" ] || cmake --preset default -B "$native"
cmake --build "$native" -j "$(nproc)" --target veltrane-core-host veltrane-calc bench_core
cmake --preset wasm
cmake --build --preset wasm -j "$(nproc)"
ctest --test-dir build-wasm --output-on-failure
export VELTRANE_NATIVE_BUILD=$native VELTRANE_WASM_DIR=build-wasm/web
node --test web/core/test/*.test.mjs
node bench/wasm-core.mjs
