#!/usr/bin/env bash
# Prints the main window's figures in one go:
#  - one Recalculate on the real window (offscreen), median, as a share of a
#    60 Hz frame (goal: under 1 %);
#  - the time from process start to the first drawn frame and the peak
#    memory of the program's start-up, each against a bare Qt window with a
#    menu bar started the same way, medians under Xvfb (goals: at most 1.25
#    and 1.2); beside them the processor time of each start, which a busy
#    machine disturbs far less than the time to the frame;
#  - the garage window on 10,000 setups with 10 revisions each (offscreen):
#    opening, filtering by a typed letter, loading a setup into the main
#    window, each against a 60 Hz frame.
# VELTRANE_BUILD_DIR picks the build directory (default: build), RUNS the
# number of starts of each program (default: 10).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VELTRANE_BUILD_DIR:-build}
runs=${RUNS:-10}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset default -B "$build" >/dev/null
fi
cmake --build "$build" --target bench_window veltrane_first_frame bare_window window_launch bench_garage_window >/dev/null
bin=$build/bench/window

echo "== One recalculation on the real window (offscreen)"
QT_QPA_PLATFORM=offscreen "$bin/bench_window" 2>/dev/null

echo
echo "== Start-up to the first frame and peak memory, under Xvfb"
xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
    env QT_QPA_PLATFORM=xcb "$bin/window_launch" --runs "$runs" "$bin/bare_window" "$bin/veltrane_first_frame"

echo
echo "== The garage window on 10,000 setups with 10 revisions each (offscreen)"
QT_QPA_PLATFORM=offscreen "$bin/bench_garage_window" 2>/dev/null
