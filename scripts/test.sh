#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, then the address+undefined and
# thread sanitizer builds, then a short fuzzing run of the descriptor parser.
# HALVEX_QUICK_TEST=1 runs the normal build only (for local iteration).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
passed=0
log="$(mktemp)"

# Stage durations, printed as a table when the script ends (also after a failure, with
# the stage that stopped it marked).
stage_names=()
stage_seconds=()
current_stage=""
current_start=0

timed() {
    current_stage="$1"
    current_start=$SECONDS
    shift
    "$@"
    stage_names+=("$current_stage")
    stage_seconds+=($((SECONDS - current_start)))
    current_stage=""
}

print_durations() {
    if [[ -n "$current_stage" ]]; then
        stage_names+=("$current_stage (stopped)")
        stage_seconds+=($((SECONDS - current_start)))
    fi
    ((${#stage_names[@]} > 0)) || return 0
    local i total=0
    echo "== stage durations"
    for i in "${!stage_names[@]}"; do
        printf '  %-32s %3d:%02d\n' "${stage_names[$i]}" \
            $((stage_seconds[i] / 60)) $((stage_seconds[i] % 60))
        total=$((total + stage_seconds[i]))
    done
    printf '  %-32s %3d:%02d\n' "total" $((total / 60)) $((total % 60))
}

on_exit() {
    rm -f "$log"
    print_durations
}
trap on_exit EXIT

run_suite() {
    local dir="$1"
    shift
    echo "== $dir"
    cmake -S "$root" -B "$root/$dir" -G Ninja -DHALVEX_WERROR=ON "$@" >/dev/null
    cmake --build "$root/$dir"
    (cd "$root/$dir" && ctest --output-on-failure -j "$jobs") | tee "$log"
    local n
    n="$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log")"
    passed=$((passed + ${n:-0}))
}

run_fuzz() {
    echo "== fuzz"
    CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DHALVEX_FUZZ=ON \
        -DHALVEX_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$root/build-fuzz" --target fuzz_targets
    local f
    for f in "$root"/build-fuzz/fuzz/*; do
        [[ -x "$f" && -f "$f" ]] || continue
        echo "-- $(basename "$f")"
        # Bounded by time as well, since some targets work through real files.
        "$f" -runs=300000 -max_total_time=60 -max_len=4096 2>&1 | tail -n 3
    done
}

timed "setup" "$root/scripts/setup.sh"
timed "normal build and tests" run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [[ "${HALVEX_QUICK_TEST:-0}" == 1 ]]; then
    echo "all builds: $passed passed, 0 failed"
    exit 0
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp"
timed "asan+ubsan build and tests" \
    run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DHALVEX_ASAN=ON -DHALVEX_BUILD_BENCH=OFF
timed "tsan build and tests" \
    run_suite build-tsan -DCMAKE_BUILD_TYPE=Debug -DHALVEX_TSAN=ON -DHALVEX_BUILD_BENCH=OFF
timed "fuzz" run_fuzz

echo "all builds: $passed passed, 0 failed"
