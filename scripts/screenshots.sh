#!/usr/bin/env bash
# Takes the window's screenshots for docs/: the program started in an empty
# folder under a real window manager (openbox on a private Xvfb display), at
# 96 dpi and at one and a half times that size, with the focus where
# start-up puts it. Needs a built tree (VELTRANE_BUILD_DIR, build unless
# told) and ImageMagick's import and convert.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${VELTRANE_BUILD_DIR:-build}
program=$root/$build/app/veltrane
[ -x "$program" ] || { echo "build the program first: $program" >&2; exit 1; }

if [ "${1:-}" = "--inside" ]; then
    # On the display: start, wait for the window, shoot the frame.
    out=$2
    scale=$3
    work=$(mktemp -d)
    trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
    (cd "$work" && QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" XDG_RUNTIME_DIR="$work" exec "$program") &
    pid=$!
    for _ in $(seq 100); do
        xwininfo -name "Veltrane v1.1" >/dev/null 2>&1 && break
        sleep 0.1
    done
    sleep 1.5 # let it draw, and the caret blink on
    info=$(xwininfo -name "Veltrane v1.1")
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/.*Width: *//p' <<<"$info")
    h=$(sed -n 's/.*Height: *//p' <<<"$info")
    id=$(sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p' <<<"$info")
    # The frame round the window: left, right, top, bottom.
    read -r l r t b < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    import -window root -crop "$((w + l + r))x$((h + t + b))+$((x - l))+$((y - t))" +repage "$out"
    echo "wrote $out"
    exit 0
fi

sh tests/support/on-xvfb.sh --wm --dpi 96 bash "$0" --inside "$root/docs/window-96dpi.png" 1
# One and a half times, by QT_SCALE_FACTOR alone (Qt would multiply it with
# the scale a 144 dpi display gives), on a screen the larger window fits.
sh tests/support/on-xvfb.sh --wm --dpi 96 --size 1920x1200 bash "$0" --inside "$root/docs/window-1.5x.png" 1.5
