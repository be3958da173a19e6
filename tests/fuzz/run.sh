#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in their own build folder, writes the seed corpus
# and runs every target for a bounded time. Fails on any crash, leak,
# sanitizer report or hang.
#
#   tests/fuzz/run.sh [seconds per target]      (default 5)
#
# Environment: PALLWICK_FUZZ_BUILD (build folder, default build/fuzz),
# PALLWICK_FUZZ_TARGETS (space-separated subset, e.g. "BMP GIF MAT BSP").
# Seeds: the writers of the tests (fuzz_seeds) and the real-tool fixtures.
# The corpus grows in <build>/corpus/<EXT> between runs; new crash inputs
# land in <build>/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-5}"
build="${PALLWICK_FUZZ_BUILD:-build/fuzz}"
targets="${PALLWICK_FUZZ_TARGETS:-BMP TGA ICO CUR ANI PCX GIF JPG DLL EXE MAT ROOM SHEET PTH TILEMAP SAV MS3D BSP FAC VMS}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS=-Wno-unknown-warning-option \
  -DPALLWICK_FUZZ=ON -DPALLWICK_SANITIZE=ON -DPALLWICK_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzz_image fuzz_mat fuzz_room fuzz_sheet fuzz_path fuzz_tilemap fuzz_model fuzz_vmcasm fuzz_save fuzz_seeds

seeds="$build/seeds"
rm -rf "$seeds"
"$build/tests/fuzz/fuzz_seeds" "$seeds"
# The files made by real tools (tests/fixtures/images) seed their formats too.
shopt -s nullglob nocaseglob
for ext in BMP TGA ICO CUR PCX GIF JPG DLL; do
  mkdir -p "$seeds/$ext"
  for file in tests/fixtures/images/*."$ext"; do cp "$file" "$seeds/$ext/"; done
done
shopt -u nullglob nocaseglob
# The demo's page sources seed the script assembler.
mkdir -p "$seeds/VMS"
find demo -name '*.vms' -exec cp {} "$seeds/VMS/" \;
# The real model files of the sample packages (setup.sh installs them): the
# MilkShape samples, and two levels from the game's level archive.
mkdir -p "$seeds/MS3D" "$seeds/BSP"
cp /usr/share/assimp/models/MS3D/*.ms3d "$seeds/MS3D/" 2>/dev/null || echo "no MilkShape samples"
unzip -o -j -qq /usr/share/games/openarena/baseoa/pak1-maps.pk3 maps/oa_ctf2.bsp maps/q3dm6ish.bsp \
  -d "$seeds/BSP" 2>/dev/null || echo "no level archive"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$build/artifacts"

failed=""
for ext in $targets; do
  corpus="$build/corpus/$ext"
  mkdir -p "$corpus"
  seed="$seeds/$ext"
  if [ "$ext" = MAT ]; then
    command=("$build/tests/fuzz/fuzz_mat")
  elif [ "$ext" = ROOM ]; then
    command=("$build/tests/fuzz/fuzz_room")
    seed="$seeds/MAT"
  elif [ "$ext" = SHEET ]; then
    command=("$build/tests/fuzz/fuzz_sheet")
  elif [ "$ext" = PTH ]; then
    command=("$build/tests/fuzz/fuzz_path")
  elif [ "$ext" = TILEMAP ]; then
    command=("$build/tests/fuzz/fuzz_tilemap")
  elif [ "$ext" = VMS ]; then
    command=("$build/tests/fuzz/fuzz_vmcasm")
  elif [ "$ext" = SAV ]; then
    command=("$build/tests/fuzz/fuzz_save")
  elif [ "$ext" = MS3D ] || [ "$ext" = BSP ] || [ "$ext" = FAC ]; then
    command=("$build/tests/fuzz/fuzz_model" "-ext=$ext")
  else
    command=("$build/tests/fuzz/fuzz_image" "-ext=$ext")
  fi
  echo "== fuzz $ext for ${seconds}s"
  if ! "${command[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/artifacts/$ext-" \
      "$corpus" "$seed" >"$build/fuzz-$ext.log" 2>&1; then
    echo "FAILED: $ext (see $build/fuzz-$ext.log)"
    tail -n 40 "$build/fuzz-$ext.log"
    failed="$failed $ext"
  else
    grep -E "stat::number_of_executed_units|^Done" "$build/fuzz-$ext.log" | tr '\n' ' '
    echo
  fi
done

if [ -n "$failed" ]; then
  echo "fuzzing failed:$failed"
  exit 1
fi
echo "fuzzing passed: $targets"
