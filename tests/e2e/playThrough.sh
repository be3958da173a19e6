#!/usr/bin/env bash
# The whole demo, as a player plays it, on fixed-step time (PALLWICK_TIME_STEP)
# so that a run replays the same way: New Game -> the opening cut-scene
# watched to its end -> the key -> the alley, uncovered along the walk to the
# witness -> the conversation, every option -> back to the street -> the shop
# (the autosave written) -> the dressing room, the battle won -> the closing
# line and the credits; the journal's investigations hold what was found. A
# second run skips the opening of a new game and quick-loads the autosave; a
# third loads it from "Continue" and finds the shop as the first run left it.
# Screenshots of every room are kept.
set -euo pipefail
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/game.bash"
e2e_start "$1"
e2e_root loose
e2e_configured
saves="$HOME/.local/share/Pallwick"
export PALLWICK_TIME_STEP=50

# Where the detective stands, from the room's last "walk ended at" line.
last_walk_end() {
  tr -d '\r' <"$LOGFILE" | grep -F "$1: walk ended at" | tail -1 | sed 's/.*walk ended at //'
}

e2e_launch
e2e_wait_log "mainmenu: 1 APPSCRIPTENTER" 60
e2e_click 640 256
e2e_wait_log "street: opening" 30
e2e_wait_log "street: opening over" 90
e2e_move 1200 120
e2e_shot play-street

e2e_click 770 638
e2e_wait_log "street: key picked up" 60

# The alley: fog until the detective walks to the witness.
e2e_click 20 620
e2e_wait_log "street: 10 EXITLEFT" 60
e2e_wait_log "alley: 1 APPSCRIPTENTER" 20
e2e_move 1200 120
sleep 1
e2e_shot play-alley-fog
e2e_click 640 470
e2e_wait_log "alley: 10 WITNESSREACHED" 60
e2e_wait_log "alley: options shown" 20
e2e_move 1270 10
e2e_shot play-alley-options
band=$(e2e_crop 760 600 300 80)
before=$(e2e_brightness play-alley-fog "$band")
after=$(e2e_brightness play-alley-options "$band")
((after > before + 3)) || e2e_fail "the walk to the witness uncovered nothing: $before before, $after after"

mapfile -t found < <(e2e_bubbles play-alley-options)
mapfile -t options < <(printf '%s\n' "${found[@]}" | awk '{print $3 "x" $4}' | sort | uniq -c | sort -rn |
  awk 'NR == 1 {print $2}' | { read -r size; printf '%s\n' "${found[@]}" | awk -v s="$size" '$3 "x" $4 == s'; })
((${#options[@]} == 3)) || e2e_fail "expected three options of one size, found ${#options[@]}"
choose() {
  local n=$1 x y w h lx ly
  read -r x y w h <<<"${options[$((n - 1))]}"
  read -r lx ly < <(e2e_layout_point $((x + w / 2)) $((y + h / 2)))
  e2e_move "$lx" "$ly"
  sleep 1.2
  e2e_click "$lx" "$ly"
  e2e_wait_log "alley: option $n" 20
}
choose 2
e2e_wait_log "alley: options shown" 20 2
choose 1
e2e_wait_log "alley: suspect unlocked" 20
e2e_wait_log "alley: options shown" 20 3
choose 3
e2e_wait_log "alley: conversation over" 20

# Back to the street, through the shop door with the key.
e2e_click 1260 640
e2e_wait_log "alley: 10 EXITRIGHT" 60
e2e_wait_log "street: loaded" 30 2
sleep 0.5
e2e_click 1145 350
e2e_wait_log "street: 10 DOORREACHED" 60
e2e_wait_log "shop: autosaved" 20
[[ -f "$saves/autosave.sav" ]] || e2e_fail "entering the shop wrote no autosave.sav"
e2e_move 1200 120
sleep 0.5
e2e_shot play-shop

# The journal's investigations: the key, the witness's word and the shop.
e2e_key Escape
e2e_wait_log "journal: 1 APPSCRIPTENTER" 20
e2e_click 1194 210
e2e_wait_log "investigations: 3 notes" 20
e2e_move 1200 120
e2e_shot play-investigations
e2e_key Escape
e2e_wait_log "shop: 1 APPSCRIPTENTER" 20 2

# The dressing room's battle, won with three attacks.
e2e_click 1130 350
e2e_wait_log "dressings: 1 APPSCRIPTENTER" 60
e2e_move 1200 120
e2e_shot play-dressings
for target in "620 75" "508 75" "396 75"; do
  e2e_click $target
  sleep 0.5
done
e2e_wait_log "dressings: won" 20
e2e_shot play-won
e2e_wait_log "credits: loaded" 60
e2e_move 1200 120
e2e_shot play-credits
e2e_close_window
e2e_wait_log "quit: 1 FROM MENU" 20
e2e_click 520 424
e2e_wait_exit 30
e2e_expect_clean_exit

# Second run: a new game's opening skipped to its end, then F9 back to the
# shop of the autosave.
e2e_launch
e2e_wait_log "mainmenu: 1 APPSCRIPTENTER" 60
e2e_click 640 256
e2e_wait_log "street: opening" 30
e2e_key Escape
e2e_wait_log "street: opening over" 60
e2e_key F9
e2e_wait_log "shop: loaded" 60
e2e_close_window
e2e_wait_log "quit: 1 FROM GAME" 20
e2e_click 520 424
e2e_wait_exit 30
e2e_expect_clean_exit

# Third run: "Continue" loads the autosave: the shop, the detective where the
# first run's shop showed him.
e2e_launch
e2e_wait_log "mainmenu: 1 APPSCRIPTENTER" 60
e2e_click 640 184
e2e_wait_log "mainmenu: -4 CONTINUE" 10
e2e_wait_log "shop: 1 APPSCRIPTENTER" 60
e2e_move 1200 120
sleep 0.5
e2e_shot play-continue
differing=$(compare -metric AE -fuzz 6% "$ARTEFACTS/e2e-play-shop.png" "$ARTEFACTS/e2e-play-continue.png" null: 2>&1 || true)
[[ "$differing" =~ ^[0-9]+$ ]] || e2e_fail "could not compare the shop screenshots: $differing"
((differing < 20000)) || e2e_fail "the shop loaded from Continue differs from the shop saved in $differing pixels"
e2e_close_window
e2e_wait_log "quit: 1 FROM GAME" 20
e2e_click 520 424
e2e_wait_exit 30
e2e_expect_clean_exit
echo "PASS"
