#!/usr/bin/env bash
# Sets up, builds and runs every test: the format check, the validators of the desktop
# entry and the AppStream metadata, the normal build (with the install layout and the
# Debian package), the address+undefined sanitizer build, the thread sanitizer build of
# the test programs that run threads, then short fuzzing runs of the descriptor parser,
# the profile files and the other parsers with a fuzzer. Each build after the first is made
# beside the previous build's tests, at the lowest priority. The table at the end gives
# each stage's duration and the compiler cache's hit rate (a cold or a warm run).
# HALVEX_QUICK_TEST=1 runs the format check and the normal build only (for local
# iteration); HALVEX_TEST_JOBS sets how many test cases run at once.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
# Most test cases wait on timers, devices and child programs rather than compute (a
# normal run keeps two cores 30 % busy), so twice as many run at once as there are cores,
# up to 16 (each holds a window, an emulator and sometimes a server of its own).
test_jobs="${HALVEX_TEST_JOBS:-$((2 * jobs < 16 ? 2 * jobs : 16))}"
passed=0
suite_counts=()
background_dir=""
background_pid=""
background_log=""
log="$(mktemp)"

# Stage durations, printed as a table when the script ends (also after a failure, with
# the stage that stopped it marked).
stage_names=()
stage_seconds=()
current_stage=""
current_start=0

# Compiler-cache hits and misses so far, "HITS MISSES"; empty when no cache is in use.
ccache_counts() {
    if [[ -n "${CCACHE_DISABLE:-}" ]] || ! command -v ccache >/dev/null; then
        return 0
    fi
    ccache --print-stats 2>/dev/null | awk -F'\t' '
        $1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { hits += $2 }
        $1 == "cache_miss" { misses += $2 }
        END { print hits + 0, misses + 0 }'
}
ccache_before="$(ccache_counts)"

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
    # Whether the figures are a cold or a warm build's.
    local after hits misses
    after="$(ccache_counts)"
    if [[ -z "$after" || -z "$ccache_before" ]]; then
        echo "  compiler cache                   off"
        return 0
    fi
    read -r hits misses <<<"$after"
    read -r h0 m0 <<<"$ccache_before"
    hits=$((hits - h0))
    misses=$((misses - m0))
    if ((hits + misses == 0)); then
        echo "  compiler cache                   no compilations"
    else
        printf '  %-32s %3d%% (%d of %d compilations)\n' "compiler cache hit rate" \
            $((100 * hits / (hits + misses))) "$hits" $((hits + misses))
    fi
}

on_exit() {
    if [[ -n "$background_pid" ]]; then
        kill -- "-$background_pid" 2>/dev/null || true
        rm -f "$background_log"
    fi
    rm -f "$log"
    print_durations
}
trap on_exit EXIT

# configure DIR CMAKE-ARGS...: the build folder DIR with every build's common options.
configure() {
    local dir="$1"
    shift
    cmake -S "$root" -B "$root/$dir" -G Ninja -DHALVEX_WERROR=ON -DHALVEX_DEBUG_LINES_ONLY=ON "$@" \
        >/dev/null
}

# build DIR TARGET: builds TARGET ("all" for everything) in the foreground.
build() {
    echo "== $1"
    cmake --build "$root/$1" --target "$2"
}

# The test cases mostly wait, so the next build runs beside them at the lowest priority:
# it takes only the processor time the tests leave, and the tests keep their pace.

# build_beside DIR TARGET: starts building TARGET in DIR in the background.
build_beside() {
    background_dir="$1"
    background_log="$(mktemp)"
    # A process group of its own, so a failing run can stop it whole; not a session of its
    # own, which the scheduler would give an equal share whatever its priority.
    set -m
    nice -n 19 cmake --build "$root/$1" --target "$2" >"$background_log" 2>&1 &
    background_pid=$!
    set +m
}

# finish_beside: waits for the background build, shows its output and fails with it.
finish_beside() {
    echo "== $background_dir"
    local status=0
    wait "$background_pid" || status=$?
    cat "$background_log"
    rm -f "$background_log"
    background_pid=""
    return "$status"
}

# run_tests DIR LABEL: runs the tests labelled LABEL ("" for every test) of DIR.
run_tests() {
    local dir="$1" label="$2"
    local select=()
    if [[ -n "$label" ]]; then
        select=(-L "$label")
    fi
    # The installed layout is the normal build's to check; a sanitizer build is no package.
    if [[ "$dir" != build ]]; then
        select+=(-LE packaging)
    fi
    echo "== $dir tests"
    (cd "$root/$dir" && ctest --output-on-failure -j "$test_jobs" "${select[@]}") | tee "$log"
    local n
    n="$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log")"
    passed=$((passed + ${n:-0}))
    suite_counts+=("$dir ${n:-0}")
}

# count_running PID...: how many of the processes still run.
count_running() {
    local n=0 p
    for p in "$@"; do
        if kill -0 "$p" 2>/dev/null; then
            n=$((n + 1))
        fi
    done
    echo "$n"
}

run_fuzz() {
    echo "== fuzz"
    # Each fuzzer is single-threaded: they run side by side, one per core, each for its
    # own minute at most (bounded by time as well, since some work through real files).
    local f out pids=() names=() outs=() failed=0 i
    out="$(mktemp -d)"
    for f in "$root"/build-fuzz/fuzz/*; do
        [[ -x "$f" && -f "$f" ]] || continue
        while (($(count_running "${pids[@]}") >= jobs)); do
            sleep 1
        done
        names+=("$(basename "$f")")
        outs+=("$out/$(basename "$f").log")
        # A crash leaves its input in the working folder, as before.
        "$f" -runs=300000 -max_total_time=60 -max_len=4096 >"${outs[-1]}" 2>&1 &
        pids+=($!)
    done
    for i in "${!pids[@]}"; do
        echo "-- ${names[$i]}"
        if ! wait "${pids[$i]}"; then
            cat "${outs[$i]}"
            failed=1
        else
            tail -n 3 "${outs[$i]}"
        fi
    done
    rm -rf "$out"
    return "$failed"
}

check_format() {
    echo "== format"
    local files
    mapfile -t files < <(cd "$root" && git ls-files '*.cpp' '*.h')
    (cd "$root" && clang-format --dry-run -Werror "${files[@]}")
    echo "${#files[@]} files formatted as .clang-format says"
}

# The desktop entry and the AppStream metadata as the desktop's own tools read them.
check_desktop_files() {
    echo "== desktop files"
    desktop-file-validate "$root/packaging/org.halvex.UlvaroControlX.desktop"
    appstreamcli validate --no-net "$root/packaging/org.halvex.UlvaroControlX.metainfo.xml"
}

timed "setup" "$root/scripts/setup.sh"
timed "format check" check_format
timed "desktop files" check_desktop_files
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
timed "normal build" build build all
if [[ "${HALVEX_QUICK_TEST:-0}" == 1 ]]; then
    timed "normal tests" run_tests build ""
    echo "all builds: $passed passed, 0 failed (${suite_counts[*]})"
    exit 0
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp"
configure build-asan -DCMAKE_BUILD_TYPE=Debug -DHALVEX_ASAN=ON -DHALVEX_BUILD_BENCH=OFF
# Only the programs whose code runs threads gain anything from the thread sanitizer.
configure build-tsan -DCMAKE_BUILD_TYPE=Debug -DHALVEX_TSAN=ON -DHALVEX_BUILD_BENCH=OFF
# The fuzzers are clang's; its warnings are not held against the build.
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DHALVEX_FUZZ=ON \
    -DHALVEX_BUILD_BENCH=OFF -DHALVEX_DEBUG_LINES_ONLY=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    >/dev/null

build_beside build-asan all
timed "normal tests (+asan build)" run_tests build ""
timed "asan+ubsan build (rest)" finish_beside
build_beside build-tsan threaded_tests
timed "asan+ubsan tests (+tsan build)" run_tests build-asan ""
timed "tsan build (rest)" finish_beside
build_beside build-fuzz fuzz_targets
timed "tsan tests (+fuzz build)" run_tests build-tsan threads
timed "fuzz build (rest)" finish_beside
timed "fuzz" run_fuzz

echo "all builds: $passed passed, 0 failed (${suite_counts[*]})"
