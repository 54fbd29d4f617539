#!/usr/bin/env bash
# Builds the fuzzers with clang (libFuzzer, ASan, UBSan) and runs each for a
# bounded time on a copy of its seed corpus: the settings-file reader, the
# shared setups reader, the garage reader (on mutated garage files) and the
# engine table import (CSV).
# Exits non-zero on a crash, a sanitizer report or a broken invariant; the
# failing input is then kept in fuzz-work/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VELTRANE_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${VELTRANE_FUZZ_SECONDS:-60}

cmake -S . -B "$build" -G Ninja \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DVELTRANE_FUZZ=ON -DVELTRANE_BUILD_GUI=OFF -DVELTRANE_BUILD_BENCH=OFF
cmake --build "$build" --target settings_fuzz share_fuzz garage_fuzz enginecsv_fuzz

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# fuzz TARGET CORPUS
fuzz() {
    local target=$1 corpus=$2 work status
    work=$(mktemp -d)
    mkdir "$work/corpus" "$work/artifacts"
    cp "tests/fuzz/$corpus"/* "$work/corpus/"
    set +e
    "$build/tests/fuzz/$target" \
        -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1
    status=$?
    set -e

    echo "--- $target: final figures ---"
    grep -E '^#[0-9]+[[:space:]]+DONE' "$work/log" || true
    grep -E '^(Done|stat::)' "$work/log" || true
    echo "--- $target: corpus after the run: $(find "$work/corpus" -type f | wc -l) inputs"

    if [ "$status" -ne 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|invariant failed' "$work/log"; then
        mkdir -p fuzz-work
        cp "$work/log" "fuzz-work/$target.log"
        cp -r "$work/artifacts/." fuzz-work/ 2>/dev/null || true
        rm -rf "$work"
        echo "$target failed (exit $status); log and inputs in fuzz-work/" >&2
        return 1
    fi
    rm -rf "$work"
}

fuzz settings_fuzz corpus
fuzz share_fuzz share-corpus
fuzz enginecsv_fuzz engine-csv-corpus
# Each input is written as a file and opened; in memory where there is a
# tmpfs, which runs twice as many.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    TMPDIR=/dev/shm fuzz garage_fuzz garage-corpus
else
    fuzz garage_fuzz garage-corpus
fi
