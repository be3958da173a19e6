#!/usr/bin/env bash
# Main menu -> New Game -> the opening cut-scene skipped with Escape -> the
# street is drawn (screenshot kept) with the detective where the opening
# leaves them; a click on the key walks there and
# picks it up into the inventory; a click behind the bench walks the detective
# round it (the log gives where the walk ended: on the far side); Escape opens
# Escape opens the journal and Escape there returns to the street; a click at
# the left edge walks out into the alley; the quit confirmation from the game
# says "FROM GAME" and Quit ends cleanly. The resident memory in the street is
# printed.
set -euo pipefail
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/game.bash"
e2e_start "$1"
e2e_root loose
e2e_configured

e2e_launch
e2e_wait_log "mainmenu: 1 APPSCRIPTENTER" 60
e2e_click 640 256
e2e_wait_log "mainmenu: -4 NEWGAME" 10
e2e_wait_log "gameStart: loaded" 10
e2e_wait_log "costume: loaded" 10
e2e_wait_log "street: loaded" 20
# Event 1 twice: the room's load, then the entry into the in-game state.
e2e_wait_log "street: 1 APPSCRIPTENTER" 10 2
e2e_log_has "RoomLoad -" && e2e_fail "the room load logged an error"
# The opening cut-scene, skipped.
e2e_wait_log "street: opening" 10
e2e_key Escape
e2e_wait_log "street: opening over" 15
e2e_move 1200 120
e2e_shot_bright street 400x200+440+420 5 || e2e_fail "the street is black where the lamp post and bench stand"

# The key by the bench.
e2e_click 770 638
e2e_wait_log "street: -4 KEY" 10
e2e_wait_log "street: 10 KEYREACHED" 20
e2e_wait_log "street: key picked up" 5
e2e_move 1200 120
e2e_shot street-key

# Behind the bench, from in front of it: the walk goes round.
e2e_click 800 505
e2e_wait_log "street: -4 LEFTCLICK" 10
e2e_wait_log "street: 10 WALKDONE" 30
line=$(tr -d '\r' <"$LOGFILE" | grep -F "street: walk ended at" | tail -1)
read -r x y <<<"${line##*walk ended at }"
((x > 760 && x < 840 && y > 480 && y < 530)) || e2e_fail "the walk round the bench ended at $x $y, not behind the bench"
e2e_shot street-behind-bench
echo "resident memory in the street: $(sed -nE 's/^VmRSS:[[:space:]]*([0-9]+) kB/\1/p' "/proc/$GAME_PID/status") kB"

# The journal and back.
e2e_key Escape
e2e_wait_log "journal: 1 APPSCRIPTENTER" 10
e2e_key Escape
e2e_wait_log "street: 1 APPSCRIPTENTER" 10 3

# The left edge leads to the alley, where the witness stands.
e2e_click 20 620
e2e_wait_log "street: 10 EXITLEFT" 40
e2e_wait_log "alley: loaded" 10
e2e_wait_log "alley: 1 APPSCRIPTENTER" 10
e2e_log_has "RoomLoad -" && e2e_fail "the change of room logged an error"
e2e_move 640 120
e2e_shot alley

e2e_quit_confirmed "FROM GAME"
e2e_expect_clean_exit
echo "PASS"
