#!/usr/bin/env bash
# First run without settings: the initial page is shown; Continue marks the
# game configured ("settings.dat" says so at once) and opens the main menu;
# the main menu's Quit asks "FROM MENU" and its Quit ends the game with
# status 0 and no error line. The second run starts on the main menu.
set -euo pipefail
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/game.bash"
e2e_start "$1"
e2e_root loose

e2e_launch
e2e_wait_log "initial: 1 APPSCRIPTENTER" 60
e2e_shot_bright initial 1920x1080+0+0 10 || e2e_fail "the initial page is black"
e2e_click 640 608
e2e_wait_log "initial: -4 CONTINUE" 10
e2e_wait_log "mainmenu: 1 APPSCRIPTENTER" 10
e2e_wait_log "background: 1 APPSCRIPTENTER" 10
[[ -f "$SETTINGS_FILE" ]] || e2e_fail "settings.dat was not written when Continue was chosen"
[[ "$(e2e_setting Configured)" == Yes ]] || e2e_fail "settings.dat says Configured=$(e2e_setting Configured)"
e2e_move 1100 650
# The Options button (480..800 x 300..356) is drawn over the sky.
e2e_shot_bright mainmenu 300x40+780+465 20 || e2e_fail "no button where Options should be"

e2e_click 640 544
e2e_wait_log "mainmenu: -4 QUIT" 10
e2e_wait_log "quit: 1 FROM MENU" 10
e2e_shot quit-from-menu
e2e_click 520 424
e2e_wait_log "quit: -4 YES" 10
e2e_wait_exit 30
e2e_expect_clean_exit
[[ "$(e2e_setting Configured)" == Yes ]] || e2e_fail "settings.dat lost Configured at exit"
[[ "$(e2e_setting Fullscreen)" == No ]] || e2e_fail "settings.dat: Fullscreen=$(e2e_setting Fullscreen) after a windowed run"

# The second run goes straight to the main menu.
e2e_launch
e2e_wait_log "mainmenu: 1 APPSCRIPTENTER" 60
e2e_report "main menu entered"
e2e_log_has "initial: 1 APPSCRIPTENTER" && e2e_fail "the second run showed the initial page again"
e2e_key Escape
e2e_wait_log "quit: 1 FROM MENU" 10
e2e_click 520 424
e2e_wait_exit 30
e2e_expect_clean_exit
echo "PASS"
