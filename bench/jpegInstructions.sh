#!/usr/bin/env bash
# Instructions per pixel of the JPEG reader and of the system's libjpeg on the
# benchmark's 1280 x 720 files (4:2:0 and 4:4:4), counted by callgrind inside
# one decoding each; unlike times, the counts repeat from run to run.
#   bench/jpegInstructions.sh [build folder, default build/release]
# Build the folder as Release first (cmake -DCMAKE_BUILD_TYPE=Release).
set -euo pipefail
build="${1:-build/release}"
bench="$build/bench/imageCodecBench"
[ -x "$bench" ] || { echo "no $bench: build it first" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
count() {
  valgrind --tool=callgrind --callgrind-out-file="$out/$1.out" --toggle-collect='*CountedDecode*' \
    "$bench" "--decode-once=$1" >/dev/null 2>&1 || { echo "$1 failed" >&2; exit 1; }
  awk '/^summary:/ { print $2 }' "$out/$1.out"
}
pixels=$((1280 * 720))
for kind in 420 444; do
  ours=$(count "ours$kind")
  system=$(count "system$kind")
  awk -v o="$ours" -v s="$system" -v p="$pixels" -v k="$kind" 'BEGIN {
    printf "JPEG %s:%s:%s: ours %.1f, system %.1f instructions per pixel, ratio %.2f\n",
      substr(k, 1, 1), substr(k, 2, 1), substr(k, 3, 1), o / p, s / p, o / s }'
done
