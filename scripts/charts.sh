#!/usr/bin/env bash
# Redraws the committed charts after a change to the chart library: the
# README's two (SVG, and PNG through rsvg-convert from librsvg2-bin) and the
# extreme ones in docs/charts. Takes the commands from the documents that show
# them, so each chart is drawn as its document says.
#   bash scripts/charts.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
calc="${1:-build}/tools/veltrane-calc"
export LC_ALL=C
for doc in README.md docs/charts/README.md; do
    grep -o '`veltrane-calc [^`]*--svg docs/[^`]*`' "$doc" | tr -d '`' | while read -r line; do
        eval "set -- ${line#veltrane-calc }"
        "$calc" "$@" >/dev/null
        svg="${*: -1}"
        echo "$svg"
        if [ "$doc" = README.md ]; then
            rsvg-convert "$svg" -o "${svg%.svg}.png"
        fi
    done
done
