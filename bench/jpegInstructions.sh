#!/usr/bin/env bash
# Instructions per pixel of the JPEG reader and of the system's libjpeg on the
# benchmark's 1280 x 720 files (4:2:0 and 4:4:4) and on any baseline JPEG
# files named, counted by callgrind inside one decoding each; unlike times,
# the counts repeat from run to run.
#   bench/jpegInstructions.sh [build folder, default build/release] [files]
# Build the folder as Release first (cmake -DCMAKE_BUILD_TYPE=Release).
set -euo pipefail
build="build/release"
if [ $# -gt 0 ] && [ -d "$1" ]; then build="$1" && shift; fi
bench="$build/bench/imageCodecBench"
[ -x "$bench" ] || { echo "no $bench: build it first" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
count() {
  valgrind --tool=callgrind --callgrind-out-file="$out/count.out" --toggle-collect='*CountedDecode*' \
    "$bench" "--decode-once=$1" >"$out/stdout" 2>/dev/null || { echo "$1 failed" >&2; exit 1; }
  awk '/^summary:/ { print $2 }' "$out/count.out"
}
report() {  # what, ours, system, pixels
  awk -v w="$1" -v o="$2" -v s="$3" -v p="$4" 'BEGIN {
    printf "%s: ours %.1f, system %.1f instructions per pixel, ratio %.2f\n", w, o / p, s / p, o / s }'
}
for kind in 420 444; do
  report "JPEG ${kind:0:1}:${kind:1:1}:${kind:2:1}" "$(count "ours$kind")" "$(count "system$kind")" $((1280 * 720))
done
for file in "$@"; do
  ours=$(count "ours:$file")
  pixels=$(awk '/^pixels/ { print $2 }' "$out/stdout")
  report "$file" "$ours" "$(count "system:$file")" "$pixels"
done
