#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, and only
# those that are missing. Used by run.sh and test.sh; safe to run again.
# (libjpeg, libgif and Lua are only the yardsticks of the benchmarks, valgrind
# counts instructions for bench/jpegInstructions.sh; the tools that made
# tests/fixtures/images are listed in its make-fixtures.sh.
# assimp-testmodels and openarena-081-maps give the model and level tests
# real files; unzip opens the level archive and jpegtran makes a baseline
# copy of a progressive sample texture; openbox is the window manager of the
# desktop end-to-end test, and strace counts what a minimised game sends its
# X server.)
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libsdl2-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
  libopenal-dev libopenal1 libvorbis-dev libvorbisfile3 libogg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils openbox strace gdb imagemagick valgrind
  clang libclang-rt-14-dev
  libfreetype-dev fonts-dejavu-core
  libjpeg62-turbo-dev libgif7 liblua5.4-dev
  unzip libjpeg-turbo-progs assimp-testmodels openarena-081-maps
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
