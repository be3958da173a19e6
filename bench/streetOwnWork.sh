#!/usr/bin/env bash
# The program's own share of a street frame, counted in instructions by
# callgrind (this machine has no performance counters and a varying load),
# for a release build:
#   bench/streetOwnWork.sh build/rel/game-root/pallwick [frames]
# The game runs under callgrind on fixed-step time under the frame gate:
# a new game, the opening skipped, the detective sent behind the bench; the
# instructions of the main thread are counted only over FRAMES (10) frames of
# that walk and the two before them. Printed: instructions per frame in all, inside the OpenGL
# driver and X libraries, in the sound library's mixing (on the main thread
# only under fixed-step time) and the program's own (bench/callgrindOwn.py),
# with the own share of a frame without the mixing; that share of the main
# thread's CPU time per frame that bench/streetFigures.sh prints is the
# program's own time. STREET_CALLGRIND_KEEP=<file> keeps the profile.
set -euo pipefail
export PALLWICK_TIME_STEP=50 E2E_GATE=1
here=$(cd "$(dirname "$0")/../tests/e2e" && pwd)
source "$here/common.bash"
source "$here/game.bash"
frames=${2:-10}
# A frame under callgrind takes seconds.
export E2E_GATE_SECONDS=1800
e2e_start "$1"
e2e_root loose
e2e_configured
export E2E_LAUNCH_WRAPPER="valgrind --tool=callgrind --instr-atstart=no --separate-threads=yes --callgrind-out-file=$WORK/cg.out"

e2e_launch
e2e_wait_log "mainmenu: 1 APPSCRIPTENTER" 600
e2e_rest 1
e2e_new_game skip
e2e_click 800 505
callgrind_control -i on "$GAME_PID" >/dev/null 2>&1
# callgrind takes a command at its next check, while the game holds; so the
# count runs from this hold to the one where it is switched off.
from=$GATE_FRAME
e2e_gate_run 2
e2e_gate_run "$frames"
callgrind_control -i off "$GAME_PID" >/dev/null 2>&1
counted=$((GATE_FRAME - from))
e2e_gate_run 2
e2e_close_window
e2e_wait_log "quit: 1 FROM GAME" 60
e2e_click 520 424
e2e_wait_exit 300
main=$(ls "$WORK"/cg.out-01 2>/dev/null || ls "$WORK"/cg.out* | head -1)
[[ -n "${STREET_CALLGRIND_KEEP:-}" ]] && cp "$main" "$STREET_CALLGRIND_KEEP"
read -r _ total _ driver _ sound < <(python3 "$(dirname "$0")/callgrindOwn.py" "$main")
awk -v t="$total" -v d="$driver" -v s="$sound" -v f="$counted" 'BEGIN {
  o = t - d - s
  printf "street: %.0f instructions per frame on the main thread over %d frames: %.0f inside the GL driver and X, %.0f mixing sound (fixed-step time only), %.0f own (%.1f%% of the frame without the mixing)\n",
    t / f, f, d / f, s / f, o / f, 100 * o / (t - s) }'
