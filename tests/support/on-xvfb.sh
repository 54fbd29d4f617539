#!/bin/sh
# Runs a program on a private X display: Xvfb on a free display number, the
# resolution given by --dpi (96 unless told) announced as Xft.dpi as a desktop
# does, a screen of --size pixels (1280x1024 unless told), and with --wm a
# real window manager (openbox). Everything started here ends with the
# program; the program's exit status is the script's.
set -eu
wm=no
dpi=96
size=1280x1024
while [ $# -gt 0 ]; do
    case $1 in
        --wm) wm=yes ;;
        --dpi) dpi=$2; shift ;;
        --size) size=$2; shift ;;
        *) break ;;
    esac
    shift
done

work=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-x.XXXXXX")
xpid=
wmpid=
cleanup() {
    [ -n "$wmpid" ] && kill "$wmpid" 2>/dev/null || true
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
# What the desktop's programs keep (the accessibility bus's socket, dconf,
# the window manager's log) goes with the display, not into the user's
# folders; the window manager reads no configuration of the user's.
mkdir -m 700 "$work/runtime" "$work/cache" "$work/config"
XDG_RUNTIME_DIR=$work/runtime
XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR XDG_CACHE_HOME

# -displayfd picks a free display and writes its number: parallel suites
# never race for one. -noreset keeps it from resetting, and refusing clients
# for a moment, whenever its last client leaves.
# The number comes through a pipe: read waits for it, or for Xvfb's end.
mkfifo "$work/display"
Xvfb -displayfd 3 -noreset -nolisten tcp -dpi "$dpi" -screen 0 "${size}x24" 3>"$work/display" 2>"$work/xvfb.log" &
xpid=$!
number=
read -r number <"$work/display" || true
if [ -z "$number" ]; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
DISPLAY=:$number
export DISPLAY
unset SESSION_MANAGER
# A busy machine may take a moment before the first client gets in.
tries=0
until xprop -root >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ $tries -gt 200 ]; then
        echo "Xvfb on $DISPLAY takes no clients:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.1
done
echo "Xft.dpi: $dpi" | xrdb -merge -nocpp

if [ $wm = yes ]; then
    XDG_CONFIG_HOME=$work/config openbox --sm-disable >/dev/null 2>"$work/wm.log" &
    wmpid=$!
    tries=0
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        tries=$((tries + 1))
        if [ $tries -gt 200 ]; then
            echo "openbox did not start:" >&2
            cat "$work/wm.log" >&2
            exit 1
        fi
        sleep 0.1
    done
fi

status=0
"$@" || status=$?
exit "$status"
