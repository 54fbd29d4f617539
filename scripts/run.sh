#!/usr/bin/env bash
# Builds the window program and starts it. The settings file dravomet.ini
# lives in the directory you start it from.
set -euo pipefail
here=$(pwd)
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)" --target veltrane
cd "$here"
exec "$root/build/app/veltrane"
