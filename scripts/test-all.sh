#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#  1. a normal build of everything: all tests, a short benchmark run, then
#     the threaded and netns tests three times more on two CPUs that busy
#     loops keep loaded;
#  2. AddressSanitizer + UndefinedBehaviorSanitizer: all tests;
#  3. ThreadSanitizer: the threaded tests;
#  4. clang + libFuzzer: each fuzz target for a bounded time.
# Each sanitizer or fuzz build compiles only the executables its stage runs
# (the test executables ctest names, or the fuzz targets).
# Tests that need more than loopback run in a private network namespace
# (scripts/netns-run.sh), so this needs root (or unshare rights).
#
# KL_BUILD_ROOT: where the four build trees go (default build-ci/).
# KL_JOBS: parallel compiles and tests (default: the CPUs this may use).
# KL_FUZZ_SECONDS: how long each fuzz target runs (default 60).
# Each stage prints the seconds since the start; the summary at the end gives
# each stage's wall time and CPU time (user + system, all processes), which
# tells what the run would take on fewer cores.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${KL_BUILD_ROOT:-$root/build-ci}
jobs=${KL_JOBS:-$(nproc)}
fuzz_seconds=${KL_FUZZ_SECONDS:-60}

mkdir -p "$out"

# configure dir cmake-args...: a unity build tree. Each library compiles its
# sources in batches of eight, so the Qt and Boost headers are parsed once per
# batch instead of once per source (half the CPU time of a build); test
# executables compile file by file (tests/support/CMakeLists.txt).
configure() {
    local dir=$1; shift
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_UNITY_BUILD=ON "$@" > "$dir.configure.log" 2>&1 ||
        { cat "$dir.configure.log"; return 1; }
}

# build dir targets...: builds the targets (or files) and what they need. Two
# sources of one library that define the same name at file scope (in an
# anonymous namespace, say) cannot share a batch: then the tree is built
# again file by file, slower but as correct, and the clash is shown so it can
# be mended.
build() {
    local dir=$1; shift
    if cmake --build "$dir" -j "$jobs" --target "$@" > "$dir.build.log" 2>&1; then
        grep -v '^\[' "$dir.build.log" || true
        return 0
    fi
    cat "$dir.build.log"
    echo "!! The unity build of $(basename "$dir") failed; building it again file by file."
    echo "!! If the errors above are redefinitions between two sources, give one of"
    echo "!! the names another spelling or share it, and the unity build works again."
    cmake -B "$dir" -DCMAKE_UNITY_BUILD=OFF > "$dir.configure.log" 2>&1 ||
        { cat "$dir.configure.log"; return 1; }
    cmake --build "$dir" -j "$jobs" --target "$@"
}

# test_executables dir ctest-selection...: the executables inside dir that the
# tests ctest selects run, as paths relative to dir that build can take. The
# tests are chosen by ctest (labels) and their commands read from the test
# files CMake wrote, so a test counts however it was added, before anything
# is built.
test_executables() {
    local dir=$1; shift
    local names
    names=$(ctest --test-dir "$dir" -N "$@" | sed -n 's/^ *Test *#[0-9]*: //p')
    find "$dir" -name CTestTestfile.cmake -exec grep -h '^add_test(' {} + |
        awk -F'"' -v d="$dir/" -v names="$names" '
            BEGIN { n = split(names, list, "\n"); for (i = 1; i <= n; ++i) wanted[list[i]] = 1 }
            {
                name = substr($1, length("add_test(") + 1); sub(/ +$/, "", name)
                if (!(name in wanted)) next
                for (i = 2; i <= NF; i += 2)
                    if (index($i, d) == 1) print substr($i, length(d) + 1)
            }' | sort -u
}

# cpu_now: CPU seconds used by this shell's finished children so far. It is
# set, not printed: `times` in a command substitution would count the
# subshell's children only.
cpu_now=0
read_cpu() {
    times > "$out/.times"
    cpu_now=$(awk 'NR == 2 {
        t = 0
        for (i = 1; i <= 2; ++i) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] }
        printf "%d", t
    }' "$out/.times")
}

start=$SECONDS
stage_names=()
stage_wall=()
stage_cpu=()
stage_open=""
stage_started=0
stage_cpu_started=0
close_stage() {
    [ -n "$stage_open" ] || return 0
    read_cpu
    stage_names+=("$stage_open")
    stage_wall+=($((SECONDS - stage_started)))
    stage_cpu+=($((cpu_now - stage_cpu_started)))
    stage_open=""
}
stage() {
    close_stage
    echo "== [$((SECONDS - start)) s] $*"
    stage_open=$*
    stage_started=$SECONDS
    read_cpu
    stage_cpu_started=$cpu_now
}
summary() {
    close_stage
    local i
    echo "== stage times (jobs: $jobs; CPUs: $(nproc))"
    printf '%8s %8s  %s\n' "wall s" "CPU s" stage
    for i in "${!stage_names[@]}"; do
        printf '%8d %8d  %s\n' "${stage_wall[$i]}" "${stage_cpu[$i]}" "${stage_names[$i]}"
    done
    read_cpu
    printf '%8d %8d  %s\n' $((SECONDS - start)) "$cpu_now" total
}

# The busy loops of the loaded stage; the traps end them on every way out.
busy_pids=()
stop_busy() {
    local pid
    for pid in "${busy_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    busy_pids=()
}
on_exit() {
    local rc=$?
    stop_busy
    summary
    if [ "$rc" -eq 0 ]; then echo "== all tests passed"; else echo "== FAILED (exit $rc)"; fi
    exit "$rc"
}
trap on_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The first two CPUs this script may run on.
two_cpus() {
    local list cpus=() part
    list=$(awk '/^Cpus_allowed_list/ {print $2}' /proc/self/status)
    for part in ${list//,/ }; do
        if [[ $part == *-* ]]; then
            cpus+=($(seq "${part%-*}" "${part#*-}"))
        else
            cpus+=("$part")
        fi
    done
    echo "${cpus[0]} ${cpus[1]:-${cpus[0]}}"
}

stage "install missing packages"
"$root/scripts/install-deps.sh"

stage "build: release with debug info (everything)"
configure "$out/normal" -DCMAKE_BUILD_TYPE=RelWithDebInfo
build "$out/normal" all
stage "tests: normal build"
ctest --test-dir "$out/normal" --output-on-failure -j "$jobs"

stage "benchmarks (short)"
for b in "$out"/normal/bench/bench_*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    "$b" --benchmark_min_time=0.05
done

# Timing faults (a reply that comes late, a thread that runs first) show
# when the CPUs are short: the threaded and netns tests run three times more
# on two CPUs, each with a busy loop beside the tests.
read -r cpu_a cpu_b < <(two_cpus)
stage "tests: threaded and netns, 3 times on CPUs $cpu_a,$cpu_b kept busy"
for cpu in $cpu_a $cpu_b; do
    taskset -c "$cpu" bash -c 'while :; do :; done' &
    busy_pids+=($!)
done
taskset -c "$cpu_a,$cpu_b" ctest --test-dir "$out/normal" --output-on-failure -j 2 \
    -L 'threaded|netns' --repeat until-fail:3
stop_busy

# The sanitizer and fuzz builds keep line tables only (-g1): enough for the
# function, file and line of every frame of a report, and quicker to build.
stage "build: address and undefined-behaviour sanitizers (tests)"
configure "$out/asan" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    "-DKL_SANITIZE=address;undefined" -DKL_BENCH=OFF
build "$out/asan" $(test_executables "$out/asan")
stage "tests: asan/ubsan"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp" \
    ctest --test-dir "$out/asan" --output-on-failure -j "$jobs"

stage "build: thread sanitizer (threaded tests)"
configure "$out/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" -DKL_SANITIZE=thread -DKL_BENCH=OFF
build "$out/tsan" $(test_executables "$out/tsan" -L threaded)
stage "tests: tsan (threaded tests)"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/support/tsan.supp" \
    ctest --test-dir "$out/tsan" --output-on-failure -j "$jobs" -L threaded

stage "build: fuzz targets"
configure "$out/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    -DKL_FUZZ=ON "-DKL_SANITIZE=address;undefined" -DKL_TESTS=OFF -DKL_BENCH=OFF
build "$out/fuzz" fuzz/all
# The targets run side by side, each on one core for a bounded time.
stage "fuzz: every target for ${fuzz_seconds}s"
pids=()
names=()
for f in "$out"/fuzz/fuzz/fuzz_*; do
    [ -f "$f" ] && [ -x "$f" ] || continue
    name=$(basename "$f")
    corpus="$root/fuzz/corpus/${name#fuzz_}"
    work="$out/fuzz/corpus-$name"
    mkdir -p "$work"
    LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp" \
        "$f" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        "$work" "$corpus" > "$out/fuzz/$name.log" 2>&1 &
    pids+=($!)
    names+=("$name")
done
failed=0
for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
        echo "-- ${names[$i]}: $(grep -E '^Done [0-9]+ runs' "$out/fuzz/${names[$i]}.log" || echo done)"
    else
        echo "-- ${names[$i]} FAILED:"
        tail -n 60 "$out/fuzz/${names[$i]}.log"
        failed=1
    fi
done
[ "$failed" -eq 0 ]
