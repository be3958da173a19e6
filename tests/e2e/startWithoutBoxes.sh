#!/usr/bin/env bash
# A plain X server (no core fonts beyond its built-in ones) and no helper
# program for message boxes, without PALLWICK_MESSAGEBOX_ANSWER: the
# acceleration question cannot be shown, so the game takes the answer that
# goes on ("Yes"), says so in results.log and on standard error, and shows its
# first page; the window manager's close still opens the quit page. With its
# first page damaged, the fatal-error box cannot be shown either and its text
# reaches standard error; both runs end with status 0.
set -euo pipefail
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/game.bash"
E2E_XVFB_ARGS="-fp built-ins"
e2e_start "$1"
e2e_root loose

question=(
  '  Your system does not have hardware acceleration for OpenGL.  Pallwick can be run but at reduced performance levels.'
  "  You may be able to correct this by updating your video drivers from your vendor's website."
  '  Would you like to run Pallwick anyway?'
  'MainGameStart - Answer taken: Yes'
)

# The lines must stand in the file in this order, each right after the other.
expect_block() {
  local file=$1 first=$2
  shift 2
  local text
  text=$(tr -d '\r' <"$file")
  grep -qE "^MainGameStart - The message box \"Pallwick\" could not be shown \(.+\):$" <<<"$text" ||
    e2e_fail "$(basename "$file") does not say that the box could not be shown"
  local block
  block=$(grep -A "$#" -F -- "$first" <<<"$text" | tail -n "$#")
  [[ "$block" == "$(printf '%s\n' "$@" | head -c -1)" ]] ||
    { echo "$block" >&2; e2e_fail "$(basename "$file") lacks the box's text and the answer taken"; }
}

e2e_launch_unanswered
e2e_wait_log "initial: 1 APPSCRIPTENTER" 60
e2e_shot_bright without-boxes-initial 1920x1080+0+0 10 || e2e_fail "the initial page is black"
[[ -f "$WORK/boxes.log" ]] && e2e_fail "a box was answered from the environment"
expect_block "$LOGFILE" "could not be shown" "${question[@]}"
expect_block "$WORK/stderr.txt" "could not be shown" "${question[@]}"

e2e_close_window
e2e_wait_log "quit: 1 FROM MENU" 10
e2e_click 520 424
e2e_wait_log "quit: -4 YES" 10
e2e_wait_exit 30
e2e_expect_clean_exit

# The fatal-error box: its text on standard error.
e2e_root damaged
: >"$WORK/stderr.txt"
e2e_launch_unanswered
e2e_wait_exit 60
grep -E 'ERROR: (Address|Leak)Sanitizer|runtime error' "$WORK/stderr.txt" && e2e_fail "sanitizer report"
[[ "$GAME_STATUS" -eq 0 ]] || e2e_fail "exit status $GAME_STATUS after the fatal error"
e2e_expect_line "$LOGFILE" "Error: AppStateMainInitialEnter - Unable to load main initial script."
fatal="  A fatal error has occurred.  Please consult the file results.log for details."
e2e_expect_line "$WORK/stderr.txt" "$fatal"
tr -d '\r' <"$WORK/stderr.txt" | grep -A1 -xF -- "$fatal" | tail -1 | grep -qxF "MainGameStart - Answer taken: OK" ||
  e2e_fail "standard error lacks the answer taken for the fatal-error box"
echo "PASS"
