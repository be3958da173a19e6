#!/usr/bin/env bash
# New Game -> the opening skipped -> the alley -> a click on the witness: the
# detective walks to her, she speaks in a bubble and three replies show as
# dialog options (screenshot kept; the bubbles are found in its pixels).
# Each reply is chosen in turn: the second and the first lead back to the
# options, the first also names a suspect and unlocks an achievement (its
# popup seen in a screenshot), the third ends the conversation. The journal's
# suspects page then lists the suspect.
set -euo pipefail
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/game.bash"
e2e_start "$1"
e2e_root loose
e2e_configured

e2e_launch
e2e_wait_log "mainmenu: 1 APPSCRIPTENTER" 60
e2e_click 640 256
e2e_wait_log "street: opening" 30
e2e_key Escape
e2e_wait_log "street: opening over" 15
e2e_click 20 620
e2e_wait_log "street: 10 EXITLEFT" 40
e2e_wait_log "alley: 1 APPSCRIPTENTER" 10

e2e_click 640 470
e2e_wait_log "alley: -4 AGENTWITNESS" 10
e2e_wait_log "alley: 10 WITNESSREACHED" 30
e2e_wait_log "alley: options shown" 5
e2e_move 1270 10
e2e_shot alley-options
mapfile -t found < <(e2e_bubbles alley-options)
printf 'bubble: %s\n' "${found[@]}"
((${#found[@]} >= 4)) || e2e_fail "expected the witness's bubble and three options, found ${#found[@]} bubbles"
# The three options share one size; the witness's line is the other bubble.
mapfile -t options < <(printf '%s\n' "${found[@]}" | awk '{print $3 "x" $4}' | sort | uniq -c | sort -rn |
  awk 'NR == 1 {print $2}' | { read -r size; printf '%s\n' "${found[@]}" | awk -v s="$size" '$3 "x" $4 == s'; })
((${#options[@]} == 3)) || e2e_fail "expected three options of one size, found ${#options[@]}"

choose() {
  local n=$1 x y w h lx ly
  read -r x y w h <<<"${options[$((n - 1))]}"
  read -r lx ly < <(e2e_layout_point $((x + w / 2)) $((y + h / 2)))
  e2e_move "$lx" "$ly"
  sleep 1.2  # the pointer rests: the option's voice-over plays
  e2e_click "$lx" "$ly"
  e2e_wait_log "alley: option $n" 10
}
choose 2
e2e_wait_log "alley: options shown" 5 2
choose 1
e2e_wait_log "alley: suspect unlocked" 5
e2e_wait_log "alley: options shown" 5 3
e2e_shot alley-achievement
choose 3
e2e_wait_log "alley: conversation over" 5
e2e_log_has "TDialogVOTracker.Update - " && e2e_fail "a voice-over could not be opened"

# The suspect named by the witness is on the journal's suspects page.
e2e_key Escape
e2e_wait_log "journal: 1 APPSCRIPTENTER" 10
e2e_click 1194 306
e2e_wait_log "suspects: 1 APPSCRIPTENTER" 10
e2e_wait_log "suspects: the man in the grey coat is listed" 5
e2e_shot suspects

e2e_close_window
e2e_wait_log "quit: 1 FROM GAME" 10
e2e_click 520 424
e2e_wait_exit 30
e2e_expect_clean_exit
echo "PASS"
