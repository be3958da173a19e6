#!/usr/bin/env bash
# A "settings.dat" edited with an ordinary Linux editor (LF line ends only)
# is read as the game writes it: "Configured=Yes" starts on the main menu, and
# every value in it survives the run; the game writes it back with CR LF.
set -euo pipefail
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/game.bash"
e2e_start "$1"
e2e_root loose

mkdir -p "$(dirname "$SETTINGS_FILE")"
printf '[Video]\nFullscreen=No\n\n[Controls]\nConfigured=Yes\nMode=2\nHand=1\nShow Tips=No\n\n[Audio]\nSpeech Bubble Speed=150\nShow Speech Bubbles=No\n' >"$SETTINGS_FILE"

e2e_launch
e2e_wait_log "mainmenu: 1 APPSCRIPTENTER" 60
e2e_log_has "initial: 1 APPSCRIPTENTER" && e2e_fail "the LF-only settings were not read: the initial page was shown"
e2e_key Escape
e2e_wait_log "quit: 1 FROM MENU" 10
e2e_click 520 424
e2e_wait_exit 30
e2e_expect_clean_exit

declare -A kept=([Configured]=Yes [Mode]=2 [Hand]=1 ["Show Tips"]=No ["Speech Bubble Speed"]=150
  ["Show Speech Bubbles"]=No [Fullscreen]=No)
for key in "${!kept[@]}"; do
  [[ "$(e2e_setting "$key")" == "${kept[$key]}" ]] ||
    e2e_fail "settings.dat: $key=$(e2e_setting "$key"), expected ${kept[$key]}"
done
[[ "$(grep -c $'\r$' "$SETTINGS_FILE")" -eq "$(wc -l <"$SETTINGS_FILE")" ]] ||
  e2e_fail "settings.dat was not written with CR LF line ends"
echo "PASS"
