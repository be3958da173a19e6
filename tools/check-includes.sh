#!/usr/bin/env bash
# Checks that every include of the platform layer, the framework and the game
# points down.
#
# Layers, low to high: platform, framework/core, framework/input-audio,
# framework/graphics, framework/script, game. A source includes headers of its
# own layer and the layers below it, never one above.
#
# Inside the game, the rank table of game/README.md decides: a unit includes
# units of lower rank only, never one of its own rank or above. The second
# column of a row names the units of that rank in backticks. A cell may order
# its units further, low to high, with " < " between the steps; units of one
# step are separated by ", ". Units joined by " + " are one knot still to be
# untied: they count as one unit and may include each other. A source belongs
# to the unit whose name is the longest prefix of its file name (UntFooBar.cpp
# belongs to UntFoo when no unit UntFooBar exists); main.cpp is the entry of
# the executable and may include every unit. Units in the table that have no
# files yet are fine; a game file that belongs to no unit of the table fails.
#
# Usage: tools/check-includes.sh [source root]   (default: this repository)
# Prints one line per fault and exits 1 when there is any.
set -euo pipefail

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
readme=$root/game/README.md
layers=(platform framework/core framework/input-audio framework/graphics framework/script game)

if [[ ! -f $readme ]]; then
  echo "check-includes: $readme is missing"
  exit 1
fi

# unit name -> "rank value" and "knot leader" (the unit it counts as).
declare -A unit_rank unit_knot
while IFS=$'\t' read -r name rank leader; do
  unit_rank[$name]=$rank
  unit_knot[$name]=$leader
done < <(awk -F'|' '
  /^\| *[0-9]+ *\|/ {
    rank = $2 + 0
    cell = $3
    steps = split(cell, step, /[ ]<[ ]/)
    for (s = 1; s <= steps; s++) {
      members = split(step[s], member, /,[ ]/)
      for (m = 1; m <= members; m++) {
        leader = ""
        text = member[m]
        while (match(text, /`[^`]+`/)) {
          name = substr(text, RSTART + 1, RLENGTH - 2)
          if (leader == "") leader = name
          printf "%s\t%d\t%s\n", name, rank * 100 + s, leader
          text = substr(text, RSTART + RLENGTH)
        }
      }
    }
  }' "$readme")

if [[ ${#unit_rank[@]} -eq 0 ]]; then
  echo "check-includes: no rank table in $readme"
  exit 1
fi

# header file name -> index of its layer.
declare -A header_layer
for i in "${!layers[@]}"; do
  for header in "$root/${layers[$i]}"/*.h; do
    [[ -e $header ]] || continue
    header_layer[$(basename "$header")]=$i
  done
done

# The unit a game file belongs to: the longest unit name that prefixes it.
unit_of() {
  local stem=$1 best="" name
  for name in "${!unit_rank[@]}"; do
    if [[ $stem == "$name"* && ${#name} -gt ${#best} ]]; then
      best=$name
    fi
  done
  printf '%s' "$best"
}

faults=0
fault() {
  echo "$1"
  faults=$((faults + 1))
}

game_layer=$(( ${#layers[@]} - 1 ))
for i in "${!layers[@]}"; do
  for file in "$root/${layers[$i]}"/*.h "$root/${layers[$i]}"/*.cpp; do
    [[ -e $file ]] || continue
    base=$(basename "$file")
    where=${layers[$i]}/$base
    unit="" rank=""
    if [[ $i -eq $game_layer && $base != main.cpp ]]; then
      unit=$(unit_of "${base%.*}")
      if [[ -z $unit ]]; then
        fault "$where: belongs to no unit of game/README.md"
        continue
      fi
      rank=${unit_rank[$unit]}
    fi
    while IFS= read -r included; do
      [[ -n ${header_layer[$included]+x} ]] || continue
      target=${header_layer[$included]}
      if [[ $target -gt $i ]]; then
        fault "$where: includes $included of ${layers[$target]}, a higher layer"
        continue
      fi
      [[ -n $unit && $target -eq $game_layer ]] || continue
      other=$(unit_of "${included%.h}")
      if [[ -z $other ]]; then
        fault "$where: includes $included, which belongs to no unit of game/README.md"
      elif [[ ${unit_knot[$other]} != "${unit_knot[$unit]}" && ${unit_rank[$other]} -ge $rank ]]; then
        fault "$where: $unit includes $other, which is not of a lower rank"
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  done
done

if [[ $faults -gt 0 ]]; then
  echo "check-includes: $faults include(s) point up or across"
  exit 1
fi
echo "check-includes: every include points down"
