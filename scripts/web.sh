#!/usr/bin/env bash
# The phone page (web/): builds its wasm core (the wasm preset, in
# build-wasm/) and the page around it into build-web/, a folder any static
# host serves, then
#   bash scripts/web.sh               runs its browser tests in Debian's Chromium
#                                     and Firefox ESR, and prints its figures
#   bash scripts/web.sh --serve [PORT] serves it on http://127.0.0.1:PORT/ (8080)
#   bash scripts/web.sh --screenshots  writes docs/web-phone.png and docs/web-laptop.png
# VELTRANE_BUILD_DIR is the native build whose veltrane-calc gives the
# desktop's texts (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:---test}
case "$mode" in
    --test | --screenshots) bash scripts/deps.sh --wasm; bash scripts/deps.sh --web-browsers ;;
    --serve) bash scripts/deps.sh --wasm; bash scripts/deps.sh --web ;;
    *) echo "usage: bash scripts/web.sh [--serve [PORT] | --screenshots]" >&2; exit 2 ;;
esac

cmake --preset wasm
cmake --build --preset wasm -j "$(nproc)" --target veltrane-core
# No browser of its own: the tests drive Debian's.
export PUPPETEER_SKIP_DOWNLOAD=1
(cd web && npm ci --no-audit --no-fund --loglevel=error)
node web/tools/build.mjs --core build-wasm/web --out build-web
export VELTRANE_WEB_BUILD=$PWD/build-web

case "$mode" in
    --serve)
        echo "Serving the page; Ctrl+C ends it."
        exec node web/tools/serve.mjs --dir build-web --port "${2:-8080}" ;;
    --screenshots)
        exec node web/tools/screenshot.mjs ;;
esac

native=${VELTRANE_BUILD_DIR:-build}
[ -f "$native/build.ninja" ] || cmake --preset default -B "$native"
cmake --build "$native" -j "$(nproc)" --target veltrane-calc veltrane-core-host
native=$(cd "$native" && pwd)
export VELTRANE_CALC=$native/tools/veltrane-calc VELTRANE_CORE_HOST=$native/web/core/veltrane-core-host
node --test --test-concurrency=1 web/test/
node web/bench/figures.mjs
