#!/usr/bin/env bash
# Main menu -> options -> back. On the options page the music volume is set
# with the mouse (a click on its track, then a drag of its knob) and reaches
# "settings.dat" at exit; the full-screen toggle and Alt+Enter switch full
# screen on and off with the page still drawn (screenshots), and so does
# Alt+Enter typed in one instant. Escape on the
# menu asks "FROM MENU"; Quit ends the game cleanly.
set -euo pipefail
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/game.bash"
e2e_start "$1"
e2e_root loose
e2e_configured

e2e_launch
e2e_wait_log "mainmenu: 1 APPSCRIPTENTER" 60
e2e_click 640 328
e2e_wait_log "mainmenu: -4 OPTIONS" 10
e2e_wait_log "options: 1 APPSCRIPTENTER" 10
e2e_move 1000 650
e2e_shot_bright options 300x40+1290+930 5 || e2e_fail "the options page is not drawn over the background"

volumes=yes
if e2e_builtins_missing; then
  echo "SKIP (part): the engine's built-in routines do not answer; the volume is not checked"
  volumes=no
fi
# The music slider: track 170..490 at y 298, knob 24 wide. A click at x 330
# centres the knob there (value 50), a drag of 74 pixels right gives 75.
e2e_click 330 310
e2e_wait_log "options: -10 MUSICVOLUME" 10
e2e_drag 330 316 404 316
e2e_wait_log "options: -10 MUSICVOLUME" 10 2
[[ "$volumes" == yes ]] && e2e_wait_log "options: -2 MUSICVOLUME" 5 2
e2e_shot options-volume

# Full screen by the toggle, back by Alt+Enter.
e2e_click 580 210
e2e_wait_log "options: -4 TOGGLEFULLSCREEN" 10
sleep 1
e2e_shot_bright options-fullscreen 300x40+1290+930 5 || e2e_fail "the page is not drawn in full screen"
e2e_alt_enter
e2e_wait_log "options: 5 APPFULLSCREENTOGGLE" 10
sleep 1
e2e_shot_bright options-windowed 300x40+1290+930 5 || e2e_fail "the page is not drawn after Alt+Enter"

# Alt and Enter in one instant, as "xdotool key alt+Return" types them (it
# lets go of Alt before Enter): full screen and back again (the window keeps
# the mode's size, so "Fullscreen" at exit tells where it ended).
e2e_key_instant alt+Return
e2e_wait_log "options: 5 APPFULLSCREENTOGGLE" 10 2
sleep 1
e2e_shot_bright options-fullscreen-again 300x40+1290+930 5 || e2e_fail "the page is not drawn after alt+Return"
e2e_key_instant alt+Return
e2e_wait_log "options: 5 APPFULLSCREENTOGGLE" 10 3
sleep 1
e2e_shot_bright options-windowed-again 300x40+1290+930 5 || e2e_fail "the page is not drawn after alt+Return"
e2e_log_has "options: 2 ENTER" && e2e_fail "an Alt+Enter reached the page as a plain ENTER"

e2e_click 640 614
e2e_wait_log "options: -4 BACK" 10
e2e_wait_log "mainmenu: 1 APPSCRIPTENTER" 10 2
e2e_key Escape
e2e_wait_log "quit: 1 FROM MENU" 10
e2e_click 520 424
e2e_wait_exit 30
e2e_expect_clean_exit

if [[ "$volumes" == yes ]]; then
  if e2e_log_has "Error: AudioInit - "; then
    echo "SKIP (part): no audio device, so the volumes are not kept"
  else
    music=$(e2e_setting "Music Volume")
    [[ "$music" =~ ^[0-9]+$ && "$music" -ge 70 && "$music" -le 80 ]] ||
      e2e_fail "settings.dat: Music Volume=$music, expected about 75 after the drag"
  fi
fi
[[ "$(e2e_setting Fullscreen)" == No ]] || e2e_fail "settings.dat: Fullscreen=$(e2e_setting Fullscreen) after returning to a window"
echo "PASS"
