#!/usr/bin/env bash
# Runs tools/check-includes.sh over small made-up trees: each case writes a
# few files into a fresh tree and says whether the check must pass or fail.
set -uo pipefail
checker=$(cd "$(dirname "$0")/../.." && pwd)/tools/check-includes.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
tree=""

# A tree with one module per framework layer, a platform header and a map of
# five game units: UntLow (1), UntMid (2), and the shell ordered
# UntShellA < UntShellB, UntShellC < UntKnotX + UntKnotY.
fresh() {
  tree=$work/$1
  mkdir -p "$tree"/{platform,framework/core,framework/input-audio,framework/graphics,framework/script,game}
  for m in platform/plat framework/core/fwkCore framework/input-audio/fwkIn \
           framework/graphics/fwkGfx framework/script/fwkScr; do
    echo "#pragma once" > "$tree/$m.h"
  done
  cat > "$tree/game/README.md" <<'MAP'
| rank | unit | what |
|---|---|---|
| 1 | `UntLow` | low |
| 2 | `UntMid` | mid |
| 3 | the shell: `UntShellA` < `UntShellB`, `UntShellC` < `UntKnotX` + `UntKnotY` | shell |
MAP
  for u in UntLow UntMid UntShellA UntShellB UntShellC UntKnotX UntKnotY; do
    echo "#pragma once" > "$tree/game/$u.h"
  done
}

# include <file> <header>: appends an include line to a file of the tree.
include() { echo "#include \"$2\"" >> "$tree/$1"; }

expect() {
  local want=$1 name=$2 out rc
  out=$("$checker" "$tree" 2>&1); rc=$?
  if [[ $want == pass && $rc -ne 0 ]] || [[ $want == fail && $rc -eq 0 ]]; then
    echo "FAIL $name: expected $want, got rc $rc"
    echo "$out"
    failures=$((failures + 1))
  fi
}

fresh clean
include framework/script/fwkScr.cpp fwkGfx.h
include framework/graphics/fwkGfx.cpp fwkIn.h
include framework/input-audio/fwkIn.cpp fwkCore.h
include framework/core/fwkCore.cpp plat.h
include game/UntMidWalk.cpp UntLow.h
include game/UntShellB.cpp UntShellA.h
include game/UntKnotX.cpp UntKnotY.h
include game/UntKnotY.cpp UntKnotX.h
include game/UntKnotY.cpp UntShellC.h
include game/main.cpp UntKnotY.h
include game/UntLow.cpp fwkScr.h
include game/UntLow.cpp vector
expect pass clean

cases=(
  # expect  file                            header
  "fail     framework/core/fwkCore.cpp      fwkIn.h"
  "fail     framework/graphics/fwkGfx.h     fwkScr.h"
  "fail     framework/script/fwkScr.cpp     UntLow.h"
  "fail     platform/plat.cpp               fwkCore.h"
  "fail     game/UntLow.cpp                 UntMid.h"
  "fail     game/UntLowest.cpp              UntShellA.h"
  "fail     game/UntShellB.cpp              UntShellC.h"
  "fail     game/UntShellA.cpp              UntShellB.h"
  "fail     game/UntMid.cpp                 UntShellA.h"
  "fail     game/UntOther.cpp               UntLow.h"
  "pass     game/UntShellC.cpp              UntMid.h"
  "pass     game/UntMid.cpp                 UntMid.h"
  "pass     game/UntMidWalk.cpp             UntMid.h"
)
for i in "${!cases[@]}"; do
  read -r want file header <<< "${cases[$i]}"
  fresh "case$i"
  include "$file" "$header"
  expect "$want" "$file includes $header"
done

[[ $failures -eq 0 ]] && echo "check-includes cases pass"
exit $((failures > 0))
