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
e2e_new_game skip
e2e_click 20 620
e2e_wait_log "street: 10 EXITLEFT" 40
e2e_wait_log "alley: 1 APPSCRIPTENTER" 10

e2e_click 640 470
e2e_wait_log "alley: -4 AGENTWITNESS" 10
e2e_wait_log "alley: 10 WITNESSREACHED" 30
e2e_wait_log "alley: options shown" 5
e2e_move 1270 10
e2e_shot alley-options
e2e_dialog_options alley-options
# The three options share one size; the witness's line is the other bubble.
((${#E2E_OPTIONS[@]} == 3)) || e2e_fail "expected three options of one size, found ${#E2E_OPTIONS[@]}"
e2e_choose_option 2 alley
e2e_wait_log "alley: options shown" 5 2
e2e_choose_option 1 alley
e2e_wait_log "alley: suspect unlocked" 5
e2e_wait_log "alley: options shown" 5 3
e2e_shot alley-achievement
e2e_choose_option 3 alley
e2e_wait_log "alley: conversation over" 5
e2e_log_has "TDialogVOTracker.Update - " && e2e_fail "a voice-over could not be opened"

# The suspect named by the witness is on the journal's suspects page.
e2e_key Escape
e2e_wait_log "journal: 1 APPSCRIPTENTER" 10
e2e_click 1194 306
e2e_wait_log "suspects: 1 APPSCRIPTENTER" 10
e2e_wait_log "suspects: the man in the grey coat is listed" 5
e2e_shot suspects

e2e_quit_confirmed "FROM GAME"
e2e_expect_clean_exit
echo "PASS"
