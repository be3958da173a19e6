#!/usr/bin/env bash
# SIGINT (Ctrl+C in the terminal) and SIGTERM (kill, logging out) on the main
# menu end the game within 3 s the orderly way, as a confirmed quit does: exit
# status 0, no error line, the log says why, and "settings.dat" is written
# with every setting.
set -euo pipefail
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/game.bash"
e2e_start "$1"
e2e_root loose

for signal in INT TERM; do
  e2e_configured  # only [Controls] Configured=Yes: the rest comes from the exit
  e2e_launch
  e2e_wait_log "mainmenu: 1 APPSCRIPTENTER" 60
  e2e_wait_log "background: 1 APPSCRIPTENTER" 10
  sleep 0.5
  sent=$(date +%s%N)
  kill -"$signal" "$GAME_PID"
  e2e_wait_exit 3
  echo "performance: SIG$signal to the end $((($(date +%s%N) - sent) / 1000000)) ms"
  e2e_expect_clean_exit
  e2e_expect_line "$LOGFILE" "MainRun - SIG$signal received: the game ends as after a confirmed quit."
  e2e_log_has "quit: 1 " && e2e_fail "SIG$signal opened the quit page"
  for key in Width Height Fullscreen "Show Tips" "Speech Bubble Speed"; do
    [[ -n "$(e2e_setting "$key")" ]] || e2e_fail "settings.dat lacks $key after SIG$signal"
  done
  [[ "$(e2e_setting Configured)" == Yes ]] || e2e_fail "settings.dat lost Configured after SIG$signal"
  [[ "$(e2e_setting Fullscreen)" == No ]] || e2e_fail "settings.dat: Fullscreen=$(e2e_setting Fullscreen)"
done
echo "PASS"
