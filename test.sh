#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs the fuzz targets briefly, and runs every
# test in parallel. Benchmarks are built but not run (build/test/bench/).
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPALLWICK_SANITIZE=ON >/dev/null
cmake --build build/test
# A short bounded run of every fuzz target (clang build of its own); a longer
# one is "tests/fuzz/run.sh 600".
tests/fuzz/run.sh 5
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Mesa's software renderer draws on the calling thread: with many tests in
# parallel its worker threads only add contention, and the leak checker's
# stop-the-world at exit is safer without threads that are still ending.
export LP_NUM_THREADS=0
# A case that fails is run once more before it counts: under a heavy load
# the leak checker's own tracer at process exit has been seen to crash
# (signal 11 inside LeakSanitizer) after a test had passed.
status=0
ctest --test-dir build/test -j "$(nproc)" --output-on-failure --repeat until-pass:2 || status=$?
# One picture of every screenshot the end-to-end scenarios kept.
bash tests/e2e/contactSheet.bash build/test/artefacts || true
exit "$status"
