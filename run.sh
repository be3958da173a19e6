#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the game and its demo content, and
# starts it. Arguments are passed to the game (for example: ./run.sh -window).
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPALLWICK_TESTS=OFF >/dev/null
cmake --build build/release
exec build/release/game-root/pallwick "$@"
