#!/usr/bin/env bash
# The whole demo, as a player plays it, on fixed-step time (PALLWICK_TIME_STEP)
# under the frame gate (E2E_GATE, game.bash), so that a run replays the same
# way (playReplay.sh shows that it does): New Game -> the opening cut-scene
# watched to its end -> the key -> the alley, uncovered along the walk to the
# witness -> the conversation, every option -> back to the street -> the shop
# (the autosave written) -> the dressing room, the battle won -> the closing
# line and the credits; the journal's investigations hold what was found. A
# second run skips the opening of a new game and quick-loads the autosave; a
# third loads it from "Continue" and finds the shop as the first run left it.
# Screenshots of every room are kept.
set -euo pipefail
export PALLWICK_TIME_STEP=50 E2E_GATE=1
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/game.bash"
source "$(dirname "$0")/play.bash"
e2e_start "$1"
e2e_root loose
e2e_configured

e2e_play_whole_game play

# Second run: a new game's opening skipped to its end, then F9 back to the
# shop of the autosave.
e2e_launch
e2e_new_game skip
e2e_key F9
e2e_wait_log "shop: loaded" 60
e2e_quit_confirmed "FROM GAME" 20
e2e_expect_clean_exit

# Third run: "Continue" loads the autosave: the shop, the detective where the
# first run's shop showed him.
e2e_launch
e2e_wait_log "mainmenu: 1 APPSCRIPTENTER" 60
e2e_click 640 184
e2e_wait_log "mainmenu: -4 CONTINUE" 10
e2e_wait_log "shop: 1 APPSCRIPTENTER" 60
e2e_move 1200 120
e2e_rest 0.5
e2e_shot play-continue
differing=$(compare -metric AE -fuzz 6% "$ARTEFACTS/e2e-play-shop.png" "$ARTEFACTS/e2e-play-continue.png" null: 2>&1 || true)
[[ "$differing" =~ ^[0-9]+$ ]] || e2e_fail "could not compare the shop screenshots: $differing"
((differing < 20000)) || e2e_fail "the shop loaded from Continue differs from the shop saved in $differing pixels"
e2e_quit_confirmed "FROM GAME" 20
e2e_expect_clean_exit
echo "PASS"
