#!/usr/bin/env bash
# Instructions per loop iteration of the script interpreter and of Lua 5.4 on
# the interpreter benchmark's loops (add, while, call, concat), counted by
# callgrind inside one run of each side; unlike times, the counts repeat from
# run to run.
#   bench/scriptInstructions.sh [build folder, default build/release] [loops]
# Build the folder as Release first (cmake -DCMAKE_BUILD_TYPE=Release).
set -euo pipefail
build="build/release"
if [ $# -gt 0 ] && [ -d "$1" ]; then build="$1" && shift; fi
bench="$build/bench/scriptBench"
[ -x "$bench" ] || { echo "no $bench: build it first" >&2; exit 1; }
loops=("$@")
[ ${#loops[@]} -gt 0 ] || loops=(add while call concat)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
count() {  # loop, counted function
  valgrind --tool=callgrind --callgrind-out-file="$out/count.out" --toggle-collect="*$2*" \
    "$bench" "--count-once=$1" >"$out/stdout" 2>/dev/null || { echo "$1 failed" >&2; exit 1; }
  awk '/^summary:/ { print $2 }' "$out/count.out"
}
for loop in "${loops[@]}"; do
  ours=$(count "$loop" CountedVm)
  iterations=$(awk '/^iterations/ { print $2 }' "$out/stdout")
  lua=$(count "$loop" CountedLua)
  awk -v w="$loop" -v o="$ours" -v l="$lua" -v n="$iterations" 'BEGIN {
    printf "%-7s ours %6.1f, Lua %6.1f instructions per iteration, ratio %.2f\n", w, o / n, l / n, o / l }'
done
