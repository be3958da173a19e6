#!/usr/bin/env bash
# The real executable under Xvfb, with message boxes answered by the platform
# (PALLWICK_MESSAGEBOX_ANSWER) and written to a file: the acceleration
# question is asked and answered "Yes", the game opens its display, finds its
# first page damaged (cut short), logs the loader's and the page's error
# lines, ends in the fatal-error state with the box that names the log, saves
# its settings and exits cleanly.
set -euo pipefail
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/game.bash"
e2e_start "$1"
e2e_root damaged

export PALLWICK_MESSAGEBOX_ANSWER=yes
export PALLWICK_MESSAGEBOX_LOG="$WORK/boxes.log"
start=$(date +%s%N)
set +e
timeout 120 "$ROOT/pallwick" -window -sleep 1 >"$WORK/stdout.txt" 2>"$WORK/stderr.txt"
status=$?
set -e
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
echo "run took ${elapsed} ms, exit status $status"
grep -E 'ERROR: (Address|Leak)Sanitizer|runtime error' "$WORK/stderr.txt" && e2e_fail "sanitizer report"
[[ $status -eq 0 ]] || { cat "$WORK/stderr.txt" >&2; e2e_fail "exit status $status"; }

[[ -f "$WORK/boxes.log" ]] || e2e_fail "no message box was shown"
cat "$WORK/boxes.log"
mapfile -t boxes <"$WORK/boxes.log"
[[ ${#boxes[@]} -eq 2 ]] || e2e_fail "expected two boxes, got ${#boxes[@]}"
[[ "${boxes[0]}" == "question|Pallwick|Your system does not have hardware acceleration for OpenGL.  Pallwick can be run but at reduced performance levels.\n\nYou may be able to correct this by updating your video drivers from your vendor's website.\n\nWould you like to run Pallwick anyway?" ]] ||
  e2e_fail "acceleration question: ${boxes[0]}"
[[ "${boxes[1]}" == "info|Pallwick|A fatal error has occurred.  Please consult the file results.log for details." ]] ||
  e2e_fail "fatal-error box: ${boxes[1]}"

[[ -f "$LOGFILE" ]] || e2e_fail "no results.log at $LOGFILE"
head -1 "$LOGFILE" | tr -d '\r' | grep -qE "^Application \"$ROOT/pallwick\" started on [0-9]{2}/[0-9]{2}/[0-9]{4} at [0-9]{2}:[0-9]{2}:[0-9]{2}$" ||
  e2e_fail "start line: $(head -1 "$LOGFILE")"
e2e_expect_line "$LOGFILE" "Parameters:"
e2e_expect_line "$LOGFILE" "    -window"
e2e_expect_line "$LOGFILE" "    -sleep"
tr -d '\r' <"$LOGFILE" | grep -qE '^Error: ScriptFileLoad - Unable to .*"Bin\\Interface\\Main\\Scripts\\initial.vmc"\.$' ||
  e2e_fail "no loader line for the damaged page"
e2e_expect_line "$LOGFILE" "Error: AppStateMainInitialEnter - Unable to load main initial script."

settings="$HOME/.local/share/Pallwick/settings.dat"
[[ -f "$settings" ]] || e2e_fail "settings.dat was not written"
e2e_expect_line "$settings" "Fullscreen=No"
e2e_expect_line "$settings" "Width=1920"
e2e_expect_line "$settings" "Configured=No"
echo "PASS"
