#!/usr/bin/env bash
# The rooms beyond the street: the alley under its fog, uncovered along the
# detective's walk (screenshots before and after, the band brighter after);
# back in the street the key opens the shop door; in the shop the ledger stays
# in its case and the back door leads to the dressing room, where three
# attacks win the battle: the closing line, the achievement popup
# (screenshot) and the credits.
set -euo pipefail
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/game.bash"
e2e_start "$1"
e2e_root loose
e2e_configured

e2e_launch
e2e_new_game skip

# The alley, dark under its fog until the detective walks through it.
e2e_click 20 620
e2e_wait_log "alley: loaded" 30
e2e_wait_log "alley: 1 APPSCRIPTENTER" 10
e2e_move 1200 120
sleep 1
e2e_shot alley-fog
e2e_click 500 640
e2e_wait_log "alley: 10 WALKDONE" 30
e2e_move 1200 120
sleep 0.5
e2e_shot alley-uncovered
band=$(e2e_crop 700 600 300 80)
before=$(e2e_brightness alley-fog "$band")
after=$(e2e_brightness alley-uncovered "$band")
((after > before + 3)) || e2e_fail "the walk uncovered nothing: brightness $before before, $after after"

# Back to the street, the key, the shop door.
e2e_click 1260 640
e2e_wait_log "alley: 10 EXITRIGHT" 30
e2e_wait_log "street: loaded" 30 2
sleep 0.5
e2e_click 770 638
e2e_wait_log "street: key picked up" 30
e2e_click 1145 350
e2e_wait_log "street: -4 DOOR" 10
e2e_wait_log "shop: loaded" 30
e2e_wait_log "shop: 1 APPSCRIPTENTER" 10
e2e_move 1200 120
e2e_shot shop

# The ledger stays in its case; the back door leads on.
e2e_click 580 370
e2e_wait_log "shop: the ledger is locked in its case" 30
e2e_click 1130 350
e2e_wait_log "dressings: loaded" 30
e2e_wait_log "dressings: 1 APPSCRIPTENTER" 10
e2e_move 1200 120
e2e_shot dressings

# Each mannequin's lower left quarter: the tailor whose turn it is steps next
# to it and attacks.
for target in "620 75" "508 75" "396 75"; do
  e2e_click $target
  sleep 0.3
done
e2e_wait_log "dressings: 201 DRESSINGEVENT" 10
e2e_wait_log "dressings: won" 5
sleep 1
e2e_shot dressings-won
e2e_wait_log "credits: loaded" 20

e2e_quit_confirmed "FROM MENU"
e2e_expect_clean_exit
echo "PASS"
