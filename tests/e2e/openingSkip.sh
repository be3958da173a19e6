#!/usr/bin/env bash
# Main menu -> New Game -> the street's opening cut-scene starts (the
# detective walks in from the left edge); Escape skips it: after 1.5 s of
# skipping the frozen street shows under the skip page (screenshot kept), and
# the scene ends with the detective where the walk would have ended. Escape
# afterwards opens the journal, as outside every cut-scene.
set -euo pipefail
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/game.bash"
e2e_start "$1"
e2e_root loose
e2e_configured

e2e_launch
e2e_wait_log "mainmenu: 1 APPSCRIPTENTER" 60
e2e_click 640 256
e2e_wait_log "street: 1 APPSCRIPTENTER" 30
e2e_wait_log "street: opening" 10
e2e_move 1200 120
e2e_key Escape
e2e_wait_log "cutscene skip: loaded" 10
e2e_shot_bright opening-skip 380x40+450+345 60 5 || e2e_fail "the skip page's text does not show"
e2e_wait_log "street: opening over at" 15
line=$(tr -d '\r' <"$LOGFILE" | grep -F "street: opening over at" | tail -1)
read -r x y <<<"${line##*opening over at }"
((x == 300 && y == 640)) || e2e_fail "the skipped walk ended at $x $y, not at 300 640"
e2e_log_has "CutsceneSkip - " && e2e_fail "the skip logged an error"
e2e_shot opening-after

e2e_key Escape
e2e_wait_log "journal: 1 APPSCRIPTENTER" 10

e2e_quit_confirmed "FROM GAME"
e2e_expect_clean_exit
echo "PASS"
