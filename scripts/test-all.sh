#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#  1. a normal build: all tests and a short benchmark run;
#  2. AddressSanitizer + UndefinedBehaviorSanitizer: all tests;
#  3. ThreadSanitizer: the threaded tests;
#  4. clang + libFuzzer: each fuzz target for a bounded time.
# Tests that need more than loopback run in a private network namespace
# (scripts/netns-run.sh), so this needs root (or unshare rights).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${KL_BUILD_ROOT:-$root/build-ci}
jobs=${KL_JOBS:-$(nproc)}
fuzz_seconds=${KL_FUZZ_SECONDS:-60}

"$root/scripts/install-deps.sh"

configure() { # dir, extra cmake args...
    local dir=$1; shift
    cmake -S "$root" -B "$dir" -G Ninja "$@" > "$dir.configure.log" 2>&1 ||
        { cat "$dir.configure.log"; return 1; }
}
mkdir -p "$out"
start=$SECONDS
stage() { echo "== [$((SECONDS - start)) s] $*"; }

stage "build: release with debug info"
configure "$out/normal" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$out/normal" -j "$jobs"
stage "tests: normal build"
ctest --test-dir "$out/normal" --output-on-failure -j "$jobs"

stage "benchmarks (short)"
for b in "$out"/normal/bench/bench_*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    "$b" --benchmark_min_time=0.05
done

stage "build: address and undefined-behaviour sanitizers"
configure "$out/asan" -DCMAKE_BUILD_TYPE=Debug "-DKL_SANITIZE=address;undefined" -DKL_BENCH=OFF
cmake --build "$out/asan" -j "$jobs"
stage "tests: asan/ubsan"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp" \
    ctest --test-dir "$out/asan" --output-on-failure -j "$jobs"

stage "build: thread sanitizer"
configure "$out/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKL_SANITIZE=thread -DKL_BENCH=OFF
cmake --build "$out/tsan" -j "$jobs"
stage "tests: tsan (threaded tests)"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/support/tsan.supp" \
    ctest --test-dir "$out/tsan" --output-on-failure -j "$jobs" -L threaded --no-tests=ignore

stage "build: fuzz targets"
configure "$out/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DKL_FUZZ=ON "-DKL_SANITIZE=address;undefined" -DKL_TESTS=OFF -DKL_BENCH=OFF
cmake --build "$out/fuzz" -j "$jobs" --target fuzz/all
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

stage "all tests passed"
