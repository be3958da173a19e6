#!/usr/bin/env bash
# A new game: the detective picks up the key, the journal's options page
# saves the game (a numbered save with its thumbnail beside it), the game
# quits; started again, the main menu offers "Continue", which loads the save:
# the same room, the key still carried, the detective where he stood
# (screenshots of the street before the save and after the load compared).
# Entering the shop writes the autosave, and F9 loads it back.
# The thumbnail in the file matches the screen at the moment of saving. A
# damaged save in the folder is skipped with one line and stops nothing.
set -euo pipefail
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/game.bash"
e2e_start "$1"
e2e_root loose
e2e_configured
saves="$HOME/.local/share/Pallwick"

e2e_launch
e2e_new_game skip
e2e_click 770 638
e2e_wait_log "street: key picked up" 30
e2e_wait_log "street: 10 KEYREACHED" 20
e2e_move 1200 120
e2e_shot before-save

e2e_key Escape
e2e_wait_log "journal: 1 APPSCRIPTENTER" 10
e2e_click 1194 402
e2e_wait_log "journal options: 1 APPSCRIPTENTER" 10
e2e_click 270 524
e2e_wait_log "journal options: saved" 10
[[ -f "$saves/savegame1.sav" ]] || e2e_fail "the save wrote no savegame1.sav"
[[ -f "$saves/savegame1.sav.tmp" ]] && e2e_fail "the save left its temporary file"
# The thumbnail in the file is the street as it was on the screen, box-cut
# to 192 x 120.
python3 "$(dirname "$0")/saveThumbnail.py" "$saves/savegame1.sav" "$WORK/thumbnail.ppm" ||
  e2e_fail "no thumbnail in savegame1.sav"
convert "$WORK/thumbnail.ppm" "$ARTEFACTS/e2e-thumbnail.png"
read -r _ ww wh wx wy < <(e2e_window)
convert "$ARTEFACTS/e2e-before-save.png" -crop "${ww}x${wh}+${wx}+${wy}" +repage -resize '192x120!' \
  "$WORK/street-small.png"
error=$(compare -metric RMSE "$ARTEFACTS/e2e-thumbnail.png" "$WORK/street-small.png" null: 2>&1 || true)
error=${error#*(}
error=${error%)*}
awk -v e="$error" 'BEGIN { exit !(e + 0 < 0.08) }' ||
  e2e_fail "the thumbnail differs from the screen at the save (normalised RMSE $error)"
e2e_move 1200 120
e2e_shot journal-saved
# The thumbnail beside the buttons is the street (not the black of nothing).
read -r tx ty < <(e2e_point 360 510)
e2e_shot_bright journal-saved "120x70+$tx+$ty" 5 || e2e_fail "no thumbnail on the options page"

e2e_quit_confirmed "FROM GAME"
e2e_expect_clean_exit

printf 'not a save game' >"$saves/foreign.sav"
e2e_launch
e2e_wait_log "mainmenu: 1 APPSCRIPTENTER" 60
[[ "$(e2e_log_count "FileBuildSaveList - Skipped save file")" -eq 1 ]] ||
  e2e_fail "the foreign file was not skipped with one line"
e2e_click 640 184
e2e_wait_log "mainmenu: -4 CONTINUE" 10
e2e_wait_log "street: loaded" 30
e2e_wait_log "street: 1 APPSCRIPTENTER" 10
e2e_move 1200 120
e2e_shot after-load
differing=$(compare -metric AE -fuzz 6% "$ARTEFACTS/e2e-before-save.png" "$ARTEFACTS/e2e-after-load.png" null: 2>&1 || true)
[[ "$differing" =~ ^[0-9]+$ ]] || e2e_fail "could not compare the screenshots: $differing"
((differing < 20000)) || e2e_fail "the street after the load differs from the street saved in $differing pixels"

# The key still carried opens the shop door; the shop writes the autosave on
# entry, and F9 loads it back into the shop.
e2e_click 1145 350
e2e_wait_log "street: -4 DOOR" 10
e2e_wait_log "shop: 1 APPSCRIPTENTER" 30
e2e_wait_log "shop: autosaved" 10
[[ -f "$saves/autosave.sav" ]] || e2e_fail "entering the shop wrote no autosave.sav"
e2e_key F9
e2e_wait_log "shop: loaded" 30 2
e2e_wait_log "shop: autosaved" 10 2

e2e_quit_confirmed "FROM GAME"
E2E_ERRORS_ALLOWED="$E2E_ERRORS_ALLOWED|^Error: FileBuildSaveList - Skipped save file .*foreign.sav"
e2e_expect_clean_exit
echo "PASS"
