#!/usr/bin/env bash
# The same content from the builder's ".kvp" archive, and then with a patch
# folder beside it that overrides the main menu page (and its background
# picture): the archive's menu is shown first, the patched one second.
set -euo pipefail
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/game.bash"
e2e_start "$1"

e2e_root archive
e2e_configured
e2e_launch
e2e_wait_log "mainmenu: 1 APPSCRIPTENTER" 60
e2e_log_has "mainmenu: loaded from the patch" && e2e_fail "the archive alone showed the patched menu"
e2e_move 1200 700
e2e_shot archive-mainmenu
e2e_key Escape
e2e_wait_log "quit: 1 FROM MENU" 10
e2e_click 520 424
e2e_wait_exit 30
e2e_expect_clean_exit

e2e_root patch
[[ -d "$ROOT/Patch000001" ]] || e2e_fail "the builder wrote no patch folder"
e2e_launch
e2e_wait_log "mainmenu: loaded from the patch" 60
e2e_wait_log "mainmenu: 1 APPSCRIPTENTER" 10
e2e_move 1200 700
e2e_shot patch-mainmenu
# The patch's dawn sky is brighter than the night sky of the archive.
night=$(e2e_brightness archive-mainmenu 1920x300+0+0)
dawn=$(e2e_brightness patch-mainmenu 1920x300+0+0)
echo "sky brightness: archive $night, patch $dawn"
[[ "$dawn" -gt $((night + 10)) ]] || e2e_fail "the patched background is not shown (sky $dawn against $night)"
e2e_key Escape
e2e_wait_log "quit: 1 FROM MENU" 10
e2e_click 520 424
e2e_wait_exit 30
e2e_expect_clean_exit
echo "PASS"
