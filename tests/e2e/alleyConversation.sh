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

# The bubbles of the last screenshot NAME: "x y w h" of every patch of
# bubble paper at least 40 x 20, top to bottom.
bubbles() {
  convert "$ARTEFACTS/e2e-$1.png" -fill white -fuzz 3% -opaque "rgb(250,244,226)" -fill black +opaque white \
    -define connected-components:verbose=true -define connected-components:area-threshold=800 \
    -connected-components 4 null: 2>/dev/null |
    sed -nE 's/^ *[0-9]+: ([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+) .* (srgb\(255,255,255\)|gray\(255\)|white).*/\3 \4 \1 \2/p' |
    awk '$3 >= 40 && $4 >= 20' | sort -n -k2
}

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
mapfile -t found < <(bubbles alley-options)
printf 'bubble: %s\n' "${found[@]}"
((${#found[@]} >= 4)) || e2e_fail "expected the witness's bubble and three options, found ${#found[@]} bubbles"
# The three options share one size; the witness's line is the other bubble.
mapfile -t options < <(printf '%s\n' "${found[@]}" | awk '{print $3 "x" $4}' | sort | uniq -c | sort -rn |
  awk 'NR == 1 {print $2}' | { read -r size; printf '%s\n' "${found[@]}" | awk -v s="$size" '$3 "x" $4 == s'; })
((${#options[@]} == 3)) || e2e_fail "expected three options of one size, found ${#options[@]}"

# The point of the 1280 x 720 layout shown at a pixel of the screenshot.
to_layout() {
  local id w h x y
  read -r id w h x y < <(e2e_window)
  awk -v w="$w" -v h="$h" -v ox="$x" -v oy="$y" -v px="$1" -v py="$2" 'BEGIN {
    s = (h / 720 > w / 1280) ? w / 1280 : h / 720
    dx = int((w - 1280 * s) / 2); dy = int((h - 720 * s) / 2)
    printf "%d %d\n", (px - ox - dx) / s, (py - oy - dy) / s }'
}

choose() {
  local n=$1 x y w h lx ly
  read -r x y w h <<<"${options[$((n - 1))]}"
  read -r lx ly < <(to_layout $((x + w / 2)) $((y + h / 2)))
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
