#!/usr/bin/env bash
# The street's figures on the real clock, for a release build:
#   bench/streetFigures.sh build/rel/game-root/pallwick [own percent]
# The game runs on its own X server with the frame figures of the platform
# (PALLWICK_FRAME_TIMES): main menu -> New Game -> the opening skipped -> the
# detective walks round the bench and back for a few seconds; then quit.
# Printed: the time from the "New Game" click (the button's release) to the
# end of the swap of the room's first frame; frames per second in the
# street; the main thread's CPU time per frame outside the swaps (median and
# mean: the program's own work together with what the GL driver does inside
# the program's GL calls; bench/streetOwnWork.sh counts the two apart in
# instructions); the CPU time inside the swaps; the resident memory in the
# street; with the own share of a frame's instructions that
# bench/streetOwnWork.sh prints, the program's own time per frame (that share
# of the main thread's CPU time). Goals: the room within 0.5 s, own work under 1 ms a frame, under
# 150 MB resident.
set -euo pipefail
here=$(cd "$(dirname "$0")/../tests/e2e" && pwd)
source "$here/common.bash"
source "$here/game.bash"
e2e_start "$1"
e2e_root loose
e2e_configured
# Mesa's software renderer with its worker threads, as a player's machine
# without a graphics card runs it.
unset LP_NUM_THREADS
export PALLWICK_FRAME_TIMES="$WORK/frames.txt" PALLWICK_FRAME_TIMES_WATCH="$LOGFILE"
now_us() { date +%s%6N; }

e2e_launch
e2e_wait_log "mainmenu: 1 APPSCRIPTENTER" 60
e2e_move 640 256
xdotool mousedown 1
sleep 0.1
xdotool mouseup 1
clicked=$(now_us)
e2e_wait_log "street: 1 APPSCRIPTENTER" 30 2
e2e_wait_log "street: opening" 10
e2e_key Escape
e2e_wait_log "street: opening over" 15
# The street with the detective walking: behind the bench and back.
from=$(now_us)
walks=0
for point in "800 505" "500 650" "800 505" "1000 640"; do
  walks=$((walks + 1))
  # shellcheck disable=SC2086
  e2e_click $point
  e2e_wait_log "street: 10 WALKDONE" 30 "$walks"
done
rss=$(sed -nE 's/^VmRSS:[[:space:]]+([0-9]+) kB/\1/p' "/proc/$GAME_PID/status")
to=$(now_us)
e2e_close_window
e2e_wait_log "quit: 1 FROM GAME" 10
e2e_click 520 424
e2e_wait_exit 30
[[ "$GAME_STATUS" -eq 0 ]] || e2e_fail "exit status $GAME_STATUS"

# The end of the line that tells the room's script has entered the game:
# the frame whose pump first sees the log that long wrote it; the room is
# drawn by the next frame.
entered=$(tr -d '\r' <"$LOGFILE" | grep -n -F "street: 1 APPSCRIPTENTER" | sed -n 2p | cut -d: -f1)
[[ -n "$entered" ]] || e2e_fail "no second street entry in the log"
offset=$(head -n "$entered" "$LOGFILE" | wc -c)
median=$(awk -v from="$from" -v to="$to" '$2 >= from && $2 <= to { print $3 - $5 }' "$WORK/frames.txt" | sort -n |
  awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
awk -v share="${2:-}" -v median="$median" -v clicked="$clicked" -v offset="$offset" -v from="$from" -v to="$to" -v rss="$rss" '
  !found && $7 >= offset { found = $1 }
  found && $1 == found + 1 { first = $8 }
  $2 >= from && $2 <= to {
    n++; ownSum += $3 - $5; swapSum += $5; swapReal += $6; cpuSum += $3
    if (n == 1) start = $2; end = $2
  }
  END {
    if (!first) { print "streetFigures: the room'"'"'s first frame was not found"; exit 1 }
    printf "street: room %.0f ms after the New Game click (goal 500 ms)\n", (first - clicked) / 1000
    printf "street: %.1f frames per second over %d frames\n", (n - 1) * 1e6 / (end - start), n
    printf "street: %.3f ms CPU per frame (median), %.3f ms (mean) on the main thread outside the swaps: the program'"'"'s own work and the GL driver'"'"'s work in its calls (bench/streetOwnWork.sh splits them)\n", median / 1000, ownSum / n / 1000
    printf "street: %.3f ms CPU and %.3f ms real time per frame inside the swaps (the software rasteriser)\n", swapSum / n / 1000, swapReal / n / 1000
    if (share != "") printf "street: own work %.3f ms per frame (%s%% of %.3f ms main-thread CPU; goal 1 ms)\n", cpuSum / n / 1000 * share / 100, share, cpuSum / n / 1000
    printf "street: resident memory %.1f MB (goal 150 MB)\n", rss / 1024
  }' "$WORK/frames.txt"
