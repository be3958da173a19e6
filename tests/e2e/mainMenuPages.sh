#!/usr/bin/env bash
# Main menu -> credits -> main menu -> special features (the dawn sketch is
# unlocked by the credits) -> main menu -> quit confirmation "FROM MENU" ->
# Stay -> main menu; F12 saves a screenshot that matches the screen; closing the window (WM_DELETE_WINDOW) asks again, and
# Quit ends the game with status 0 and no error line, and "settings.dat" keeps the unlocked special feature.
set -euo pipefail
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/game.bash"
e2e_start "$1"
e2e_root loose
e2e_configured

e2e_launch
e2e_wait_log "mainmenu: 1 APPSCRIPTENTER" 60
e2e_click 640 472
e2e_wait_log "mainmenu: -4 CREDITS" 10
e2e_wait_log "credits: 1 APPSCRIPTENTER" 10
e2e_move 1200 700
e2e_shot_bright credits 1500x60+210+80 5 || e2e_fail "the credits page is black where its heading is"
e2e_click 640 644
e2e_wait_log "credits: -4 BACK" 10
e2e_wait_log "mainmenu: 1 APPSCRIPTENTER" 10 2

e2e_click 640 400
e2e_wait_log "mainmenu: -4 SPECIAL" 10
e2e_wait_log "special: 1 APPSCRIPTENTER" 10
e2e_move 1200 700
e2e_shot special-night
e2e_click 640 604
e2e_wait_log "special: -4 DAWN" 10
e2e_move 1200 700
e2e_shot special-dawn
e2e_click 820 604
e2e_wait_log "special: -4 BACK" 10
e2e_wait_log "mainmenu: 1 APPSCRIPTENTER" 10 3

# F12 saves the game's own picture of the page; it matches what the X
# server shows.
e2e_move 1200 700
e2e_key F12
shot="$HOME/Pictures/Pallwick/screenshot1.bmp"
for _ in $(seq 50); do [[ -f "$shot" ]] && break; sleep 0.1; done
[[ -f "$shot" ]] || e2e_fail "F12 wrote no $shot"
e2e_shot f12
cp "$shot" "$ARTEFACTS/e2e-f12-screenshot1.bmp"
differing=$(compare -metric AE -fuzz 3% "$shot" "$ARTEFACTS/e2e-f12.png" null: 2>&1 || true)
[[ "$differing" =~ ^[0-9]+$ ]] || e2e_fail "could not compare the screenshots: $differing"
((differing < 20000)) || e2e_fail "the F12 screenshot differs from the screen in $differing pixels"

e2e_click 640 544
e2e_wait_log "quit: 1 FROM MENU" 10
e2e_click 760 424
e2e_wait_log "quit: -4 NO" 10
e2e_wait_log "mainmenu: 1 APPSCRIPTENTER" 10 4
# Closing the window as a window manager does asks the same question.
e2e_quit_confirmed "FROM MENU" 10 2
e2e_expect_clean_exit
[[ "$(e2e_setting SpecialFeature1)" == "Dawn Sketch" ]] ||
  e2e_fail "settings.dat: SpecialFeature1=$(e2e_setting SpecialFeature1), expected the dawn sketch seen in the credits"
echo "PASS"
