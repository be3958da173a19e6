#!/usr/bin/env bash
# Thirty minutes of game time in the street, for a release build (the
# sanitizer's allocator keeps freed memory in quarantine, so its resident
# size says nothing):
#   bench/streetLongRun.sh build/rel/game-root/pallwick [minutes]
# The game runs on fixed-step time (100 ms a frame) under the frame gate
# (tests/e2e/game.bash): a new game, the opening skipped, then every ten
# seconds of game time a click sends the detective to the next of four
# places round the bench. The resident memory is sampled at every minute of
# game time; the run passes when no sample after the first minute lies more
# than 2 MB above the first minute's.
set -euo pipefail
export PALLWICK_TIME_STEP=${PALLWICK_TIME_STEP:-100} E2E_GATE=1
here=$(cd "$(dirname "$0")/../tests/e2e" && pwd)
source "$here/common.bash"
source "$here/game.bash"
minutes=${2:-30}
e2e_start "$1"
e2e_root loose
e2e_configured
rss() { sed -nE 's/^VmRSS:[[:space:]]+([0-9]+) kB/\1/p' "/proc/$GAME_PID/status"; }

e2e_launch
# The menu fades in first; a click during the fade does nothing.
e2e_wait_log "mainmenu: 1 APPSCRIPTENTER" 60
e2e_rest 1
e2e_new_game skip
start=$GATE_FRAME
perMinute=$((60000 / PALLWICK_TIME_STEP))
places=("800 505" "500 650" "1000 640" "640 560")
samples=()
began=$SECONDS
for ((minute = 1; minute <= minutes; minute++)); do
  for ((tenth = 0; tenth < 6; tenth++)); do
    # shellcheck disable=SC2086
    e2e_click ${places[$(((minute * 6 + tenth) % 4))]}
    target=$((start + (minute - 1) * perMinute + (tenth + 1) * perMinute / 6))
    ((target > GATE_FRAME)) && e2e_gate_run $((target - GATE_FRAME))
  done
  samples+=("$(rss)")
  echo "minute $minute (frame $GATE_FRAME): resident ${samples[-1]} kB"
done
walks=$(e2e_log_count "street: 10 WALKDONE")
e2e_close_window
e2e_wait_log "quit: 1 FROM GAME" 10
e2e_click 520 424
e2e_wait_exit 60
[[ "$GAME_STATUS" -eq 0 ]] || e2e_fail "exit status $GAME_STATUS"

first=${samples[0]}
highest=$first lowest=$first
for s in "${samples[@]}"; do
  ((s > highest)) && highest=$s
  ((s < lowest)) && lowest=$s
done
echo "longRun: $minutes minutes of game time in $((SECONDS - began)) s, $walks walks done;" \
  "resident $first kB at the first minute, $lowest to $highest kB after it ($((highest - first)) kB above the first)"
((walks >= minutes * 3)) || e2e_fail "the detective walked only $walks times"
((highest - first <= 2048)) || e2e_fail "resident memory grew by $((highest - first)) kB after the first minute"
echo "PASS"
