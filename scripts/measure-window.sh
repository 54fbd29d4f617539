#!/usr/bin/env bash
# Prints the main window's figures in one go:
#  - one Recalculate on the real window (offscreen), median, as a share of a
#    60 Hz frame (goal: under 1 %);
#  - the time from process start to the first drawn frame and the peak
#    memory of the program's start-up, each against a bare Qt window with a
#    menu bar started the same way, medians under Xvfb (goals: at most 1.15
#    and 1.2); beside them the processor time of each start, which a busy
#    machine disturbs far less than the time to the frame;
#  - the instructions from process start to the first frame (callgrind,
#    under Xvfb: the figure a busy machine does not disturb), for the bare
#    window, the bare window with one text in each of the program's five
#    faces, and the program (goal: at most 1.15 times the bare window);
#  - the garage window on 10,000 setups with 10 revisions each (offscreen):
#    opening, filtering by a typed letter, loading a setup into the main
#    window, each against a 60 Hz frame.
# VELTRANE_BUILD_DIR picks the build directory (default: build), RUNS the
# number of starts of each program (default: 10), CALLGRIND_RUNS the number
# of counted starts of each (default: 3; 0 leaves the count out).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VELTRANE_BUILD_DIR:-build}
runs=${RUNS:-10}
callgrind_runs=${CALLGRIND_RUNS:-3}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset default -B "$build" >/dev/null
fi
cmake --build "$build" --target bench_window veltrane_first_frame bare_window bare_window_faces window_launch bench_garage_window >/dev/null
bin=$build/bench/window

echo "== One recalculation on the real window (offscreen)"
QT_QPA_PLATFORM=offscreen "$bin/bench_window" 2>/dev/null

echo
echo "== Start-up to the first frame and peak memory, under Xvfb"
xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
    env QT_QPA_PLATFORM=xcb "$bin/window_launch" --runs "$runs" "$bin/bare_window" "$bin/bare_window_faces" "$bin/veltrane_first_frame"

# Instructions of one start of $1 to its first frame, in an empty folder on
# a display of its own. A start may fork (D-Bus autolaunch without a session
# bus); the child's count stops at its exec, below the program's own.
count_start() {
    local program work count
    program=$(realpath "$1")
    work=$(mktemp -d)
    (cd "$work" && xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
        env QT_QPA_PLATFORM=xcb valgrind --tool=callgrind --callgrind-out-file="$work/out.%p" "$program" \
        >/dev/null 2>"$work/log")
    count=$(sed -n 's/.*Collected : //p' "$work/log" | sort -n | tail -1)
    rm -rf "$work"
    echo "${count:?no count from $1}"
}

if [ "$callgrind_runs" -gt 0 ] && command -v valgrind >/dev/null; then
    echo
    echo "== Instructions from process start to the first frame (callgrind, Xvfb 1024x768 at 96 dpi, xcb)"
    declare -A median
    for program in bare_window bare_window_faces veltrane_first_frame; do
        counts=()
        for _ in $(seq "$callgrind_runs"); do
            counts+=("$(count_start "$bin/$program")")
        done
        median[$program]=$(printf '%s\n' "${counts[@]}" | sort -n | sed -n "$(( (callgrind_runs + 1) / 2 ))p")
        awk -v p="$program" -v m="${median[$program]}" -v r="${counts[*]}" \
            'BEGIN { printf "%-22s median %7.2f M   runs: %s\n", p, m / 1e6, r }'
    done
    for program in bare_window_faces veltrane_first_frame; do
        awk -v p="$program" -v m="${median[$program]}" -v b="${median[bare_window]}" \
            'BEGIN { printf "%-22s %.3f x bare_window\n", p, m / b }'
    done
fi

echo
echo "== The garage window on 10,000 setups with 10 revisions each (offscreen)"
QT_QPA_PLATFORM=offscreen "$bin/bench_garage_window" 2>/dev/null
