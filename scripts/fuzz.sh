#!/usr/bin/env bash
# Builds the settings-file fuzzer with clang (libFuzzer, ASan, UBSan) and runs
# it for a bounded time on a copy of the seed corpus. Exits non-zero on a
# crash, a sanitizer report or a broken invariant; the failing input is then
# kept in fuzz-work/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VELTRANE_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${VELTRANE_FUZZ_SECONDS:-60}

cmake -S . -B "$build" -G Ninja \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DVELTRANE_FUZZ=ON -DVELTRANE_BUILD_GUI=OFF -DVELTRANE_BUILD_BENCH=OFF
cmake --build "$build" --target settings_fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus" "$work/artifacts"
cp tests/fuzz/corpus/* "$work/corpus/"

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
set +e
"$build/tests/fuzz/settings_fuzz" \
    -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1
status=$?
set -e

echo "--- fuzzer's final figures ---"
grep -E '^#[0-9]+[[:space:]]+DONE' "$work/log" || true
grep -E '^(Done|stat::)' "$work/log" || true
echo "--- corpus after the run: $(find "$work/corpus" -type f | wc -l) inputs"

if [ "$status" -ne 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|invariant failed' "$work/log"; then
    mkdir -p fuzz-work
    cp "$work/log" fuzz-work/settings_fuzz.log
    cp -r "$work/artifacts/." fuzz-work/ 2>/dev/null || true
    echo "settings fuzzer failed (exit $status); log and inputs in fuzz-work/" >&2
    exit 1
fi
