#!/usr/bin/env bash
# Takes the workbench's screenshots for docs/: the program started in an
# empty folder under a real window manager (openbox on a private Xvfb
# display), the workbench opened from the keyboard (Alt+T, W), each tab at
# 96 dpi, and the Shift tab again at one and a half times the size. Needs a
# built tree (VELTRANE_BUILD_DIR, build unless told), xdotool and
# ImageMagick's import.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${VELTRANE_BUILD_DIR:-build}
program=$root/$build/app/veltrane
[ -x "$program" ] || { echo "build the program first: $program" >&2; exit 1; }

# The tabs in their order, and the file each is shot to (with an engine
# chosen, the Shift tab's is another).
tabs=(gear-table shift tyre-wear pulley-solver engine run)

if [ "${1:-}" = "--inside" ]; then
    # On the display: start, open the workbench, shoot the frame of each
    # tab asked for (by its place in the tab row); with an engine named,
    # that engine chosen in the Engine tab.
    scale=$2
    suffix=$3
    engine=$4
    shift 4
    [ -z "$engine" ] || tabs[1]=shift-engine
    work=$(mktemp -d)
    chmod 700 "$work"
    trap 'kill "$pid" 2>/dev/null && wait "$pid" || true; rm -rf "$work"' EXIT
    # The solver with two pulleys to vary, so its table has rows to show.
    mkdir -p "$work/config/Korvell/Veltrane"
    printf '[PulleySolver]\nvary_frontpulley=true\nvary_pulley_rear=true\n' \
        >"$work/config/Korvell/Veltrane/workbench.ini"
    [ -z "$engine" ] || printf '[Engine]\nengine=%s\n[Shift]\nchart=force\n' "$engine" \
        >>"$work/config/Korvell/Veltrane/workbench.ini"
    (cd "$work" && QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" XDG_RUNTIME_DIR="$work" XDG_DATA_HOME="$work/data" \
        XDG_CONFIG_HOME="$work/config" exec "$program") &
    pid=$!
    xdotool search --sync --onlyvisible --name '^Veltrane v1\.1$' windowactivate --sync >/dev/null
    xdotool key --clearmodifiers alt+t
    sleep 0.5 # the menu opens
    xdotool key w
    id=$(xdotool search --sync --onlyvisible --name '^Veltrane Workbench$' | head -n1)
    xdotool windowactivate --sync "$id"
    at=0
    for tab in "$@"; do
        while [ "$at" -lt "$tab" ]; do
            xdotool key ctrl+Tab
            at=$((at + 1))
        done
        sleep 1.5 # let it draw
        info=$(xwininfo -id "$id")
        x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
        y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
        w=$(sed -n 's/.*Width: *//p' <<<"$info")
        h=$(sed -n 's/.*Height: *//p' <<<"$info")
        # The frame round the window: left, right, top, bottom.
        read -r l r t b < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
        out=$root/docs/workbench-${tabs[$tab]}$suffix.png
        import -window root -crop "$((w + l + r))x$((h + t + b))+$((x - l))+$((y - t))" +repage "$out"
        echo "wrote $out"
    done
    exit 0
fi

# On a screen with room beside the main window, where the workbench opens at
# the size it is made for; "$@" picks tabs (by place), all unless given.
picked=("$@")
[ ${#picked[@]} -gt 0 ] || picked=(0 1 2 3)
sh tests/support/on-xvfb.sh --wm --dpi 96 --size 1920x1080 bash "$0" --inside 1 "" "" "${picked[@]}"
# With an example engine: the Engine tab, the Run tab, and the Shift tab's best shift
# and wheel force chart.
sh tests/support/on-xvfb.sh --wm --dpi 96 --size 1920x1080 bash "$0" --inside 1 "" ".21 example" 1 4 5
# One and a half times, by QT_SCALE_FACTOR alone (Qt would multiply it with
# the scale a 144 dpi display gives), on a screen the larger window fits.
sh tests/support/on-xvfb.sh --wm --dpi 96 --size 1920x1200 bash "$0" --inside 1.5 -1.5x "" 1
